#include "app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/ConfigKey.h"

namespace qv::app {

namespace {

constexpr const char* kLockName = "Quorvane Mutex";
constexpr const char* kLockExtension = ".lock";
constexpr size_t kLongestHolderLine = 64;

bool IsOwnPrivateFolder(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  // A folder somebody else made in /tmp could be used to hold our lock against us.
  return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 0077) == 0;
}

// The folder of the locks, ending with "/"; empty when there is none we may use.
std::string LockFolder(const std::string& tmpRoot) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    struct stat info {};
    if (stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) return std::string(runtime) + "/";
  }
  const std::string folder = tmpRoot + "/quorvane-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (!IsOwnPrivateFolder(folder)) return {};
  return folder + "/";
}

std::string LockIn(const std::string& folder, const std::string& name) {
  return folder.empty() ? std::string() : folder + name + kLockExtension;
}

// The holder's line replaces whatever an earlier holder left. A line that cannot be written
// costs only the name in a later start's refusal, never the lock.
void LeaveLine(int fd, const std::string& line) {
  const std::string text = line + "\n";
  if (ftruncate(fd, 0) != 0) return;
  (void)!pwrite(fd, text.data(), text.size(), 0);
}

std::optional<InstanceHolder> ReadLine(int fd) {
  char text[kLongestHolderLine];
  const ssize_t got = pread(fd, text, sizeof text, 0);
  if (got <= 0) return std::nullopt;
  return InstanceHolder::FromLine(std::string_view(text, static_cast<size_t>(got)));
}

}  // namespace

std::string InstanceLock::DefaultPath(const std::string& tmpRoot) {
  return LockIn(LockFolder(tmpRoot), kLockName);
}

std::string InstanceLock::PathForConfig(const std::string& iniPath, const std::string& tmpRoot) {
  if (iniPath.empty()) return DefaultPath(tmpRoot);
  return LockIn(LockFolder(tmpRoot), std::string(kLockName) + " " + ConfigKey(iniPath));
}

InstanceLock::InstanceLock(const std::string& path, InstanceRole role) {
  if (path.empty()) return;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  held_ = fd;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    state_ = InstanceState::kFirst;
    LeaveLine(fd, InstanceHolder{role, static_cast<long>(getpid())}.Line());
  } else if (errno == EWOULDBLOCK) {
    state_ = InstanceState::kAlreadyRunning;
    holder_ = ReadLine(fd);
  }
}

InstanceLock::~InstanceLock() {
  if (held_ >= 0) close(static_cast<int>(held_));
}

}  // namespace qv::app
