#pragma once
// Windows error numbers (GetLastError) as our codes. The product's file codes are the Windows
// numbers negated, so those map directly (2 -> -2 "File not found" ... 5 -> -5); a sharing or
// lock violation is "File access denied" as well. Any other number becomes the matching C
// runtime error, so ErrorMessage shows the runtime's text for it.
//
//   Win32ErrorCode(error)   our negative code for a GetLastError value
//   LastWin32ErrorCode()    Win32ErrorCode(GetLastError())
// Windows builds only. Thread: any.
#include <cstdint>

namespace qv {

int Win32ErrorCode(uint32_t error);
int LastWin32ErrorCode();

}  // namespace qv
