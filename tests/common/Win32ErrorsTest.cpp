// Windows error numbers as our codes: the file codes are the Windows numbers negated, with the
// table's texts; everything else keeps the C runtime's text of the matching error.
#include "common/Win32Errors.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>

#include "common/ErrorCodes.h"

namespace qv {
namespace {

TEST(Win32Errors, MapToOurCodesAndTexts) {
  const struct {
    DWORD error;
    int code;
    const char* text;  // nullptr: the runtime's text, which differs between runtimes
  } rows[] = {
      {ERROR_FILE_NOT_FOUND, err::kFileNotFound, "File not found"},
      {ERROR_PATH_NOT_FOUND, err::kPathNotFound, "Path not found"},
      {ERROR_TOO_MANY_OPEN_FILES, err::kTooManyOpenFiles, "Too many open files"},
      {ERROR_ACCESS_DENIED, err::kFileAccessDenied, "File access denied"},
      {ERROR_SHARING_VIOLATION, err::kFileAccessDenied, "File access denied"},
      {ERROR_BROKEN_PIPE, OsErrorCode(EPIPE), nullptr},
      {ERROR_DISK_FULL, OsErrorCode(ENOSPC), nullptr},
      {ERROR_GEN_FAILURE, OsErrorCode(EIO), nullptr},
      {ERROR_BAD_PATHNAME, err::kPathNotFound, "Path not found"},
      {ERROR_FILENAME_EXCED_RANGE, OsErrorCode(ENAMETOOLONG), nullptr},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Win32ErrorCode(r.error), r.code) << r.error;
    if (r.text != nullptr) {
      EXPECT_EQ(ErrorMessage(r.code), r.text) << r.error;
    }
    EXPECT_FALSE(ErrorMessage(r.code).empty()) << r.error;
  }
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(LastWin32ErrorCode(), err::kFileAccessDenied);
}

}  // namespace
}  // namespace qv
