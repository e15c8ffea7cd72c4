// The file-system and clock calls on Windows. Paths are the program's UTF-8 text; every call
// is a wide ("W") one, given the path through WidePath (long paths included).
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

#include "common/Cp1252.h"
#include "common/ErrorCodes.h"
#include "common/Errors.h"
#include "common/OsFiles.h"
#include "common/Win32Errors.h"
#include "common/Win32Paths.h"

namespace qv::os {
namespace {

// FILETIME counts 100 ns steps from 1601-01-01; these are the steps to 1970-01-01.
constexpr int64_t kUnixEpochInFileTime = 116444736000000000;

int64_t UnixSeconds(const FILETIME& time) {
  const int64_t steps = (int64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  return (steps - kUnixEpochInFileTime) / 10000000;
}

// Hands a handle over to a C runtime descriptor in binary mode; closes it on failure.
int Descriptor(HANDLE handle, int flags) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return err::kTooManyOpenFiles;
  }
  return fd;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

char Folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

int OpenForReading(const std::string& path, ReadShare share, FileFacts* facts) {
  // Without FILE_SHARE_WRITE no one may open the file for writing while we hold it, and a file
  // already open for writing refuses us at once (a sharing violation: "File access denied").
  const DWORD shareMode = share == ReadShare::kNoWriters
                              ? FILE_SHARE_READ
                              : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  std::wstring wide;
  if (const int code = WidePath(path, wide); code != 0) return code;
  // No security attributes: the handle is not inherited.
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, shareMode, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastWin32ErrorCode();
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(handle);
    return err::kFileAccessDenied;
  }
  if (facts != nullptr) {
    facts->size = (int64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    facts->modified = UnixSeconds(info.ftLastWriteTime);
  }
  return Descriptor(handle, _O_RDONLY);
}

int OpenForWriting(const std::string& path, WriteStart start, bool* created) {
  std::wstring wide;
  if (const int code = WidePath(path, wide); code != 0) return code;
  const DWORD creation = start == WriteStart::kTruncate ? CREATE_ALWAYS : OPEN_ALWAYS;
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastWin32ErrorCode();
  // Both creations say ERROR_ALREADY_EXISTS when they found the file rather than made it.
  if (created != nullptr) *created = GetLastError() != ERROR_ALREADY_EXISTS;
  return Descriptor(handle, _O_WRONLY | (start == WriteStart::kAppend ? _O_APPEND : 0));
}

int64_t ReadAt(int fd, uint8_t* into, int64_t want, int64_t offset) {
  const HANDLE handle = HandleOf(fd);
  int64_t got = 0;
  while (got < want) {
    OVERLAPPED at{};
    const int64_t from = offset + got;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    const DWORD ask = static_cast<DWORD>(std::min<int64_t>(want - got, 1 << 20));
    DWORD n = 0;
    if (!ReadFile(handle, into + got, ask, &n, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return LastWin32ErrorCode();
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

// Through the C runtime, which keeps a descriptor opened for appending at the file's end.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const unsigned ask = static_cast<unsigned>(std::min<size_t>(bytes.size(), 1 << 20));
    const int n = _write(fd, bytes.data(), ask);
    if (n < 0) return OsErrorCode(errno);
    if (n == 0) return OsErrorCode(ENOSPC);  // no progress: the disk took nothing more
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int ListFiles(const std::string& folder, const std::function<bool(std::string_view)>& wanted,
              std::vector<FolderEntry>& entries) {
  const char last = folder.empty() ? '\0' : folder.back();
  std::wstring all;
  if (const int code = WidePath(folder + (last == '/' || last == '\\' ? "*" : "\\*"), all);
      code != 0) {
    return code;
  }
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW(all.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return 0;  // not even "." (a drive's root): no files
    return error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY ? err::kDirectoryNotFound
                                                                     : Win32ErrorCode(error);
  }
  do {
    // Hidden files are the user's own business (an editor's lock or backup file), never data.
    constexpr DWORD kNeverListed =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_HIDDEN;
    if ((entry.dwFileAttributes & kNeverListed) != 0) continue;
    // A name that is no Unicode text (a lone surrogate) cannot be opened through its UTF-8
    // form: it is listed with the reason, so the rest of the folder still goes out.
    bool whole = true;
    std::string name = Utf8FromWide(entry.cFileName, &whole);
    if (wanted(name)) entries.push_back({std::move(name), whole ? 0 : err::kInvalidPathText});
  } while (FindNextFileW(search, &entry));
  const DWORD error = GetLastError();
  FindClose(search);
  return error == ERROR_NO_MORE_FILES ? 0 : Win32ErrorCode(error);
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Greedy match with one step back to the last "*": linear enough for file names.
  size_t p = 0;
  size_t n = 0;
  size_t starP = std::string_view::npos;
  size_t starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Folded(pattern[p]) == Folded(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IsFolder(const std::string& path) {
  std::wstring wide;
  if (WidePath(path, wide) != 0) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

char PathSeparator() { return '\\'; }

size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

bool IsAbsolutePath(std::string_view path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return true;  // \\server
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         separator(path[2]);
}

bool FolderWritable(const std::string& folder) {
  std::string probe = folder;
  if (!probe.empty() && probe.back() != '\\' && probe.back() != '/') probe += '\\';
  probe += "quorvane-write-check-" + std::to_string(GetCurrentProcessId()) + ".tmp";
  std::wstring wide;
  if (WidePath(probe, wide) != 0) return false;
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::string TerminalFileName(std::string_view name) { return Utf8ToCp1252(name); }

std::string ExecutablePath() {
  std::vector<wchar_t> wide(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
    if (n == 0) throw AppError(ErrorMessage(LastWin32ErrorCode()));
    if (n < wide.size()) {
      wide.resize(n);
      break;
    }
    wide.resize(wide.size() * 2);  // cut short: ask again with more room
  }
  return Utf8FromWide(std::wstring_view(wide.data(), wide.size()));
}

std::tm LocalTime(std::time_t seconds) {
  std::tm local{};
  localtime_s(&local, &seconds);
  return local;
}

}  // namespace qv::os
