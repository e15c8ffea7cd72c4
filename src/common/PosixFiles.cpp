// The file-system and clock calls on Linux and other POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/ErrorCodes.h"
#include "common/Errors.h"
#include "common/OsFiles.h"

namespace qv::os {

int OpenForReading(const std::string& path, ReadShare share, FileFacts* facts) {
  // O_NONBLOCK: a FIFO or a device must never block the opener; they are refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return OsErrorCode(errno);
  struct stat st {};
  int failure = 0;
  if (::fstat(fd, &st) != 0) {
    failure = OsErrorCode(errno);
  } else if (!S_ISREG(st.st_mode)) {
    failure = err::kFileAccessDenied;
  } else if (share == ReadShare::kNoWriters && ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    // Writers that take the exclusive lock are kept out; one that holds it already reads as
    // EWOULDBLOCK, which is "File access denied".
    failure = OsErrorCode(errno);
  }
  if (failure != 0) {
    ::close(fd);
    return failure;
  }
  if (facts != nullptr) *facts = {st.st_size, st.st_mtime};
  return fd;
}

int OpenForWriting(const std::string& path, WriteStart start, bool* created) {
  int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (start == WriteStart::kAppend) flags |= O_APPEND;
  if (start == WriteStart::kTruncate) flags |= O_TRUNC;
  // An existing file first, else a new one made by this open alone (O_EXCL), so `created` says
  // for certain whether the folder gained an entry. O_EXCL refuses a link that leads nowhere
  // yet, and loses to a file made meanwhile by someone else: the plain open then makes or opens
  // it, and counts as having made it, which costs at most one needless folder flush.
  int fd = ::open(path.c_str(), flags, 0666);
  bool made = false;
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), flags | O_CREAT, 0666);
    made = fd >= 0;
  }
  if (fd < 0) return OsErrorCode(errno);
  struct stat st {};
  int failure = 0;
  if (::fstat(fd, &st) != 0) {
    failure = OsErrorCode(errno);
  } else if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
    failure = err::kFileAccessDenied;  // a FIFO, a socket or a folder: never a data file
  } else {
    // Writes block as usual once the open is through.
    const int mode = ::fcntl(fd, F_GETFL);
    if (mode < 0 || ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) != 0) failure = OsErrorCode(errno);
  }
  if (failure != 0) {
    ::close(fd);
    return failure;
  }
  if (created != nullptr) *created = made;
  return fd;
}

int64_t ReadAt(int fd, uint8_t* into, int64_t want, int64_t offset) {
  int64_t got = 0;
  while (got < want) {
    const ssize_t n = ::pread(fd, into + got, static_cast<size_t>(want - got), offset + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return OsErrorCode(errno);
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return OsErrorCode(errno);
    if (n == 0) return OsErrorCode(ENOSPC);  // no progress: the disk took nothing more
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Each entry is judged on its own: errno is cleared before every readdir, so a failure met on
// an earlier entry (a dangling link's stat, a name the locale cannot decode) is never taken for
// the end of the folder going wrong.
int ListFiles(const std::string& folder, const std::function<bool(std::string_view)>& wanted,
              std::vector<FolderEntry>& entries) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    const int e = errno;
    return (e == ENOENT || e == ENOTDIR) ? err::kDirectoryNotFound : OsErrorCode(e);
  }
  const int dirFd = ::dirfd(dir);
  int failure = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) failure = OsErrorCode(errno);
      break;
    }
    const std::string_view name = entry->d_name;
    // A leading "." hides a file (".." and "." among them): an editor's lock or backup file,
    // a desktop's folder notes. They are the user's own business, never data to send.
    if (name.starts_with('.') || !wanted(name)) continue;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, 0) != 0) {
      entries.push_back({std::string(name), OsErrorCode(errno)});
    } else if (!S_ISREG(st.st_mode)) {
      continue;  // folders and devices are never sent, and need no word
    } else if (::faccessat(dirFd, entry->d_name, R_OK, AT_EACCESS) != 0) {
      entries.push_back({std::string(name), OsErrorCode(errno)});
    } else {
      entries.push_back({std::string(name), 0});
    }
  }
  ::closedir(dir);
  return failure;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  return ::fnmatch(std::string(pattern).c_str(), std::string(name).c_str(), FNM_PERIOD) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

char PathSeparator() { return '/'; }

size_t LastSeparator(std::string_view path) { return path.rfind('/'); }

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

// access() answers for the real user. Root passes it on a folder without write permission, but
// not on a read-only mount.
bool FolderWritable(const std::string& folder) { return access(folder.c_str(), W_OK) == 0; }

std::string TerminalFileName(std::string_view name) { return std::string(name); }

std::string ExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw AppError(ErrorMessage(OsErrorCode(error.value())));
  return path.string();
}

std::tm LocalTime(std::time_t seconds) {
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return local;
}

}  // namespace qv::os
