#pragma once
// The bytes of a new configuration file, given with "\n" line ends: a new file's line ends are
// the platform's own, CRLF on Windows and LF on POSIX.
#include <string>
#include <string_view>

#include "support/BuildPlatform.h"

namespace qv::test {

inline std::string WithNewFileLineEnds(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n' && kWindowsBuild) out += '\r';
    out += c;
  }
  return out;
}

}  // namespace qv::test
