#include "keys/RestoreToken.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace qv {
namespace {

constexpr size_t kLongestToken = 4096;

bool IsTokenChar(char c) { return c > ' ' && c < 0x7f; }

// Creates each missing folder of `folder` for the user alone, as the base-directory rules ask.
bool MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Opens `path` without waiting (an ordinary open of a FIFO waits for the other end) and
// without following a link; -1 unless it is a regular file.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0) {
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string RestoreTokenPath(std::string_view configKey) {
  std::string base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    base = std::string(home) + "/.local/state";
  } else {
    return {};
  }
  if (base.back() != '/') base += '/';
  std::string path = base + "quorvane/portal-restore-token";
  if (!configKey.empty()) path += "-" + std::string(configKey);
  return path;
}

std::string ReadRestoreToken(const std::string& path) {
  const int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return {};
  std::string token(kLongestToken + 1, '\0');
  const ssize_t got = read(fd, token.data(), token.size());
  close(fd);
  if (got <= 0 || static_cast<size_t>(got) > kLongestToken) return {};
  token.resize(static_cast<size_t>(got));
  while (!token.empty() && token.back() == '\n') token.pop_back();
  if (token.empty() || !std::all_of(token.begin(), token.end(), IsTokenChar)) return {};
  return token;
}

bool SaveRestoreToken(const std::string& path, std::string_view token) {
  if (path.empty() || token.empty() || token.size() > kLongestToken ||
      !std::all_of(token.begin(), token.end(), IsTokenChar)) {
    return false;
  }
  if (!MakeFolders(path)) return false;
  const std::string temporary = path + ".new";
  unlink(temporary.c_str());
  const int fd = OpenRegularFile(temporary, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  const std::string text = std::string(token) + "\n";
  const bool written =
      write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace qv
