#include "common/Win32Errors.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <cerrno>
#include <utility>

#include "common/ErrorCodes.h"

namespace qv {
namespace {

constexpr std::array<std::pair<uint32_t, int>, 8> kOwnCodes{{
    {ERROR_FILE_NOT_FOUND, err::kFileNotFound},
    {ERROR_PATH_NOT_FOUND, err::kPathNotFound},
    {ERROR_INVALID_NAME, err::kPathNotFound},
    {ERROR_BAD_PATHNAME, err::kPathNotFound},
    {ERROR_TOO_MANY_OPEN_FILES, err::kTooManyOpenFiles},
    {ERROR_ACCESS_DENIED, err::kFileAccessDenied},
    {ERROR_SHARING_VIOLATION, err::kFileAccessDenied},
    {ERROR_LOCK_VIOLATION, err::kFileAccessDenied},
}};

constexpr std::array<std::pair<uint32_t, int>, 10> kRuntimeErrors{{
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_NOT_SUPPORTED, ENOSYS},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
}};

}  // namespace

int Win32ErrorCode(uint32_t error) {
  for (const auto& [win, ours] : kOwnCodes) {
    if (win == error) return ours;
  }
  for (const auto& [win, runtime] : kRuntimeErrors) {
    if (win == error) return OsErrorCode(runtime);
  }
  // A device that stopped answering, a driver failure, and everything rarer.
  return OsErrorCode(EIO);
}

int LastWin32ErrorCode() { return Win32ErrorCode(GetLastError()); }

}  // namespace qv
