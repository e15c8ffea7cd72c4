// Writes that survive a power cut, on Windows: data flushed with FlushFileBuffers, whole files
// replaced by a write-through rename. Paths are wide from the start (WidePath), long ones in
// their "\\?\" form, and so is every name made beside them.
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "common/ErrorCodes.h"
#include "common/OsFiles.h"
#include "common/Win32Errors.h"
#include "common/Win32Paths.h"

namespace qv::os {
namespace {

// What a replaced file hands on to its successor besides its content.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The file a symbolic link leads to; `path` itself for an ordinary file or one not there yet.
std::wstring FinalTarget(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return path;
  // The "\\?\" form, which takes any length.
  std::vector<wchar_t> buffer(32768);
  const DWORD n =
      GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(handle);
  return n > 0 && n < buffer.size() ? std::wstring(buffer.data(), n) : path;
}

// A new file beside `target`, made by this call alone; one left behind by a crash is stepped
// over. Its name is longer than the target's, so it may need the long form the target did not.
// INVALID_HANDLE_VALUE with `code` saying why when it cannot be made.
HANDLE MakeNewFile(const std::wstring& target, std::wstring& name, int& code) {
  static std::atomic<unsigned> serial{0};
  for (;;) {
    name = target + L".qv-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(serial++) + L".tmp";
    code = LongForm(name);
    if (code != 0) return INVALID_HANDLE_VALUE;
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS) {
      code = Win32ErrorCode(error);
      return INVALID_HANDLE_VALUE;
    }
  }
}

int WriteHandle(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20));
    DWORD n = 0;
    if (!WriteFile(handle, bytes.data(), ask, &n, nullptr)) return LastWin32ErrorCode();
    if (n == 0) return Win32ErrorCode(ERROR_DISK_FULL);
    bytes.remove_prefix(n);
  }
  return 0;
}

int FlushHandle(HANDLE handle) {
  // A device (NUL, a port) keeps nothing to flush.
  if (GetFileType(handle) != FILE_TYPE_DISK) return 0;
  return FlushFileBuffers(handle) ? 0 : LastWin32ErrorCode();
}

}  // namespace

int FlushToDisk(int fd) { return FlushHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd))); }

// Windows gives a program no way to flush a folder: NTFS records the changes to its folders in
// its own journal, which FlushFileBuffers on the file and a write-through rename commit.
int FlushFolderOf(const std::string&) { return 0; }

ReplaceResult ReplaceFileContents(const std::string& path, std::string_view bytes) {
  std::wstring wide;
  if (const int code = WidePath(path, wide); code != 0) return {code, false};
  const std::wstring target = FinalTarget(wide);
  // Opened first for what it is: a device is written in place, and a file this process may not
  // write (read-only, held by another program, a folder) stays as it is.
  HANDLE existing = CreateFileW(target.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD kept = 0;
  if (existing == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return {Win32ErrorCode(error), false};
  } else if (GetFileType(existing) != FILE_TYPE_DISK) {
    int code = WriteHandle(existing, bytes);
    if (code == 0) code = FlushHandle(existing);
    CloseHandle(existing);
    return {code, true};
  } else {
    kept = GetFileAttributesW(target.c_str()) & kKeptAttributes;
    CloseHandle(existing);
  }

  std::wstring newName;
  int code = 0;
  HANDLE handle = MakeNewFile(target, newName, code);
  if (handle == INVALID_HANDLE_VALUE) return {code, false};
  code = WriteHandle(handle, bytes);
  if (code == 0) code = FlushHandle(handle);
  CloseHandle(handle);
  if (code == 0 && kept != 0 && !SetFileAttributesW(newName.c_str(), kept)) {
    code = LastWin32ErrorCode();
  }
  if (code == 0 && !MoveFileExW(newName.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    code = LastWin32ErrorCode();
  }
  if (code != 0) DeleteFileW(newName.c_str());
  return {code, true};
}

}  // namespace qv::os
