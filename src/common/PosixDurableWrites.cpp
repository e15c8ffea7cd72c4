// Writes that survive a power cut, on Linux and other POSIX systems: data flushed with
// fdatasync, folders with fsync, whole files replaced by a rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

#include "common/ErrorCodes.h"
#include "common/OsFiles.h"

namespace qv::os {
namespace {

// As the kernel's own limit on links followed in one path.
constexpr int kMaxLinkHops = 40;
// Room left in a file name for the new file's marks (a leading "." and ".qv-<pid>-<n>.tmp").
constexpr size_t kMaxTempBase = 200;

std::string FolderOf(const std::string& path) {
  const size_t sep = path.rfind('/');
  if (sep == std::string::npos) return ".";
  return sep == 0 ? "/" : path.substr(0, sep);
}

// The file a chain of symbolic links ends at (`path` itself when it is no link). A link that
// leads nowhere still says where its file is to be made.
int FinalTarget(const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) return OsErrorCode(errno);
    link.resize(static_cast<size_t>(n));
    // A relative link is relative to the folder that holds it.
    if (!link.starts_with('/') && target.find('/') != std::string::npos) {
      link = FolderOf(target) + "/" + link;
    }
    target = std::move(link);
  }
  return OsErrorCode(ELOOP);
}

// A new file beside `target`, made by this call alone, hidden by its leading "." so that an
// upload or a folder view never takes it for data. The name is unique to this process; one
// left behind by a crash is stepped over.
int MakeNewFile(const std::string& target, std::string& name) {
  static std::atomic<unsigned> serial{0};
  const size_t sep = target.rfind('/');
  const std::string folder = sep == std::string::npos ? "" : target.substr(0, sep + 1);
  const std::string base =
      target.substr(sep == std::string::npos ? 0 : sep + 1).substr(0, kMaxTempBase);
  for (;;) {
    name = folder + "." + base + ".qv-" + std::to_string(::getpid()) + "-" +
           std::to_string(serial++) + ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd >= 0 ? fd : OsErrorCode(errno);
  }
}

// The old file's owner and mode on the new one. A group this user may not give is no failure
// while the file stays this user's own; any other refusal is, so that no one's file silently
// changes hands. The mode comes last: a change of owner clears set-id bits.
int KeepOwnerAndMode(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return OsErrorCode(errno);
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0 && !(errno == EPERM && old.st_uid == ::geteuid())) {
    return OsErrorCode(errno);
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) return OsErrorCode(errno);
  return 0;
}

// A device has no content to replace: it takes the bytes as they come.
ReplaceResult WriteInPlace(const std::string& target, std::string_view bytes) {
  const int fd = OpenForWriting(target, WriteStart::kTruncate);
  if (fd < 0) return {fd, false};
  int code = WriteAll(fd, bytes);
  if (code == 0) code = FlushToDisk(fd);
  if (::close(fd) != 0 && code == 0) code = OsErrorCode(errno);
  return {code, true};
}

}  // namespace

int FlushToDisk(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno == EINTR) continue;
    // What cannot be synchronised (a device, a pipe) keeps nothing to lose.
    if (errno == EINVAL || errno == EROFS) return 0;
    return OsErrorCode(errno);
  }
  return 0;
}

int FlushFolderOf(const std::string& path) {
  std::string target;
  if (const int code = FinalTarget(path, target); code != 0) return code;
  const int fd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return OsErrorCode(errno);
  int code = 0;
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    // A file system that cannot flush a folder on its own (EINVAL) writes its entries through.
    if (errno != EINVAL) code = OsErrorCode(errno);
    break;
  }
  ::close(fd);
  return code;
}

ReplaceResult ReplaceFileContents(const std::string& path, std::string_view bytes) {
  std::string target;
  if (const int code = FinalTarget(path, target); code != 0) return {code, false};
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISCHR(old.st_mode)) return WriteInPlace(target, bytes);
  if (exists && !S_ISREG(old.st_mode)) return {err::kFileAccessDenied, false};
  // A file this process may not write stays as it is, though its folder would let a new one in.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return {OsErrorCode(errno), false};
  }

  std::string newName;
  const int fd = MakeNewFile(target, newName);
  if (fd < 0) return {fd, false};
  int code = exists ? KeepOwnerAndMode(fd, old) : 0;
  if (code == 0) code = WriteAll(fd, bytes);
  if (code == 0) code = FlushToDisk(fd);
  if (::close(fd) != 0 && code == 0) code = OsErrorCode(errno);
  if (code == 0 && ::rename(newName.c_str(), target.c_str()) != 0) code = OsErrorCode(errno);
  if (code != 0) {
    ::unlink(newName.c_str());
    return {code, true};
  }
  // The rename is only as lasting as the folder entry it changed.
  return {FlushFolderOf(target), true};
}

}  // namespace qv::os
