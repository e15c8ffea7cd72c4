#include "common/StatusLine.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "common/ByteCode.h"
#include "common/DayName.h"
#include "common/OsFiles.h"

namespace qv {
namespace {

bool IsControl(uint8_t byte) {
  switch (byte) {
    case 0x7F:
    case 0x81:
    case 0x8D:
    case 0x8F:
    case 0x90:
    case 0x9D:
      return true;
    default:
      return byte < 0x20;
  }
}

}  // namespace

std::string StatusLinePrefix(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  const std::tm local = os::LocalTime(seconds);
  char text[32];
  const size_t length = std::strftime(text, sizeof text, " %d %H:%M:%S", &local);
  return os::AbbreviatedDayName(local) + std::string(text, length);
}

std::string StatusLineText(std::string_view text) {
  std::string out;
  out.reserve(std::min(text.size(), kStatusTextShown));
  size_t taken = 0;
  for (; taken < text.size() && out.size() < kStatusTextShown; ++taken) {
    const auto byte = static_cast<uint8_t>(text[taken]);
    if (IsControl(byte)) {
      AppendByteCode(out, byte);
    } else {
      out += static_cast<char>(byte);
    }
  }
  if (taken < text.size()) out += " ... (" + std::to_string(text.size()) + " caratteri)";
  return out;
}

}  // namespace qv
