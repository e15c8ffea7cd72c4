#include "common/StatusLine.h"

#include <ctime>

#include "common/OsFiles.h"

namespace qv {

std::string StatusLinePrefix(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  const std::tm local = os::LocalTime(seconds);
  char text[64];
  const size_t length = std::strftime(text, sizeof text, "%a %d %H:%M:%S", &local);
  return std::string(text, length);
}

}  // namespace qv
