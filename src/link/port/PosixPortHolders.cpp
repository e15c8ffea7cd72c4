#include "link/port/PosixPortHolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qv {
namespace {

// A process that exists; one of another user answers EPERM, which still means alive.
bool Alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

std::string CommandOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string command;
  if (!std::getline(in, command) || command.empty()) return "?";
  return command;
}

// The PID in a lock file: ten digits and a newline in the usual (HDB) form, or a binary int
// from older programs. 0 when there is none.
pid_t LockOwner(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const bool textForm = text.find_first_not_of(" 0123456789\n") == std::string::npos;
  if (text.size() == sizeof(int) && !textForm) {
    int binary = 0;
    text.copy(reinterpret_cast<char*>(&binary), sizeof binary);
    return binary;
  }
  return static_cast<pid_t>(std::strtol(text.c_str(), nullptr, 10));
}

// The pseudo-terminal number of /dev/pts/N, -1 for any other device.
int PtyIndex(const std::string& device) {
  if (device.rfind("/dev/pts/", 0) != 0) return -1;
  char* end = nullptr;
  const long index = std::strtol(device.c_str() + 9, &end, 10);
  return *end == '\0' ? static_cast<int>(index) : -1;
}

// Whether the descriptor is the master of pseudo-terminal `index` (its fdinfo says so).
bool IsPtyMaster(const std::string& pidDir, const char* fd, int index) {
  std::ifstream in(pidDir + "/fdinfo/" + fd);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("tty-index:", 0) == 0)
      return std::strtol(line.c_str() + 10, nullptr, 10) == index;
  }
  return false;
}

// What the process with /proc entry `pidDir` holds of the device.
struct Holding {
  bool device = false;
  bool ptyMaster = false;
};

Holding HoldingOf(const std::string& pidDir, const std::string& device, int ptyIndex) {
  Holding holding;
  const std::string fds = pidDir + "/fd";
  DIR* dir = ::opendir(fds.c_str());
  if (dir == nullptr) return holding;  // gone, or not ours to look at
  while (const dirent* fd = ::readdir(dir)) {
    char link[4096];
    const ssize_t n = ::readlink((fds + "/" + fd->d_name).c_str(), link, sizeof link - 1);
    if (n <= 0) continue;
    const std::string target(link, static_cast<size_t>(n));
    if (target == device) holding.device = true;
    if (ptyIndex >= 0 && (target == "/dev/ptmx" || target == "/dev/pts/ptmx") &&
        IsPtyMaster(pidDir, fd->d_name, ptyIndex)) {
      holding.ptyMaster = true;
    }
  }
  ::closedir(dir);
  return holding;
}

// A process with the device open. On a pseudo-terminal, the process that also holds its
// master is the program providing the line (a cable simulator, socat), which keeps the device
// open only so that the line survives the far program's closing it: it is not a second reader.
std::optional<PortHolder> HolderByProc(const std::string& path) {
  std::error_code error;
  const std::string device = std::filesystem::canonical(path, error).string();
  if (error) return std::nullopt;
  const int ptyIndex = PtyIndex(device);
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return std::nullopt;
  std::optional<PortHolder> found;
  const pid_t self = ::getpid();
  while (!found) {
    const dirent* entry = ::readdir(proc);
    if (entry == nullptr) break;
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 0 || pid == self) continue;
    const Holding holding = HoldingOf("/proc/" + std::string(entry->d_name), device, ptyIndex);
    if (holding.device && !holding.ptyMaster) {
      found = PortHolder{static_cast<pid_t>(pid), CommandOf(static_cast<pid_t>(pid))};
    }
  }
  ::closedir(proc);
  return found;
}

}  // namespace

std::string UucpLockPath(const std::string& device, const std::string& lockDir) {
  // A link such as /dev/serial/by-id/... names the device it points to.
  std::error_code error;
  std::string name = std::filesystem::canonical(device, error).string();
  if (error) name = device;
  if (name.rfind("/dev/", 0) == 0) name.erase(0, 5);
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return lockDir + "/LCK.." + name;
}

std::optional<PortHolder> FindPortHolder(const std::string& device, const std::string& lockDir) {
  const pid_t owner = LockOwner(UucpLockPath(device, lockDir));
  if (owner != ::getpid() && Alive(owner)) return PortHolder{owner, CommandOf(owner)};
  return HolderByProc(device);
}

std::string TakeUucpLock(const std::string& device, const std::string& lockDir) {
  const std::string path = UucpLockPath(device, lockDir);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      char text[16];
      const int n = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
      const bool written = ::write(fd, text, static_cast<size_t>(n)) == n;
      ::close(fd);
      if (written) return path;
      ::unlink(path.c_str());
      return {};
    }
    if (errno != EEXIST) return {};  // no lock folder we may write to: go on without
    const pid_t owner = LockOwner(path);
    if (owner == ::getpid()) return path;
    if (Alive(owner)) return {};
    ::unlink(path.c_str());  // left behind by a program that has ended
  }
  return {};
}

void ReleaseUucpLock(const std::string& path) {
  if (!path.empty() && LockOwner(path) == ::getpid()) ::unlink(path.c_str());
}

}  // namespace qv
