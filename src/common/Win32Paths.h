#pragma once
// The program's paths (UTF-8 text) as the wide paths the Windows file calls take, and back.
// Every Win32 file or path call of the program goes through WidePath, so a name outside the
// ANSI code page (Cyrillic, "€") reaches the file system as it is, never as "?".
//
//   WidePath(path, wide)   0 and `wide` set, or the code why not: text that is not UTF-8 (or
//                          holds a NUL) is kInvalidPathText. A path of kLongPathFrom characters
//                          or more is made absolute and normalised (backslashes only, no "."
//                          or ".." parts, through GetFullPathNameW) and given the "\\?\" prefix
//                          ("\\?\UNC\" for a share), which lifts the 260-character limit of
//                          the classic calls. Shorter paths go as they are, so they keep every
//                          rule of the classic calls (device names such as NUL, a trailing dot
//                          dropped); paths that already start with "\\?\" or "\\.\" are the
//                          caller's own and are never changed.
//   LongForm(wide)         the same rule for a wide path built here (a name beside a file):
//                          0 and `wide` in the "\\?\" form when it is that long, else the code
//   Utf8FromWide(wide, ok) UTF-8 text of a wide name or path from the system; a lone
//                          surrogate (which NTFS allows in names) becomes U+FFFD, and `ok`
//                          then says false: the text no longer names the same file
// Windows builds only. Thread: any (a relative long path is resolved against the working
// folder, which this program never changes).
#include <string>
#include <string_view>

namespace qv::os {

// Below this length every classic call takes a path; CreateDirectory stops 12 short of 260.
inline constexpr size_t kLongPathFrom = 248;

int WidePath(std::string_view path, std::wstring& wide);
int LongForm(std::wstring& wide);
std::string Utf8FromWide(std::wstring_view wide, bool* ok = nullptr);

}  // namespace qv::os
