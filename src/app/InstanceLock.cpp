#include "app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qv::app {

namespace {

constexpr const char* kLockName = "Quorvane Mutex.lock";

bool IsOwnPrivateFolder(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  // A folder somebody else made in /tmp could be used to hold our lock against us.
  return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 0077) == 0;
}

}  // namespace

std::string InstanceLock::DefaultPath(const std::string& tmpRoot) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    struct stat info {};
    if (stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
      return std::string(runtime) + "/" + kLockName;
    }
  }
  const std::string folder = tmpRoot + "/quorvane-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (!IsOwnPrivateFolder(folder)) return {};
  return folder + "/" + kLockName;
}

InstanceLock::InstanceLock(const std::string& path) {
  if (path.empty()) return;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  held_ = fd;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    state_ = InstanceState::kFirst;
  } else if (errno == EWOULDBLOCK) {
    state_ = InstanceState::kAlreadyRunning;
  }
}

InstanceLock::~InstanceLock() {
  if (held_ >= 0) close(static_cast<int>(held_));
}

}  // namespace qv::app
