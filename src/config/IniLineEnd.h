#pragma once
// The line end of a configuration file that has none yet (a new file, or one of a single line
// without an end): the platform's own, CRLF on Windows (what its editors and profile functions
// write), LF on POSIX. A file that has line ends keeps its own. One file per platform
// (PosixIniLineEnd.cpp, Win32IniLineEnd.cpp), chosen by CMake. Thread: any.
#include <string_view>

namespace qv {

std::string_view NewIniLineEnd();

}  // namespace qv
