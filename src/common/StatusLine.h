#pragma once
// The time prefix of a status-log line: "ddd dd hh:mm:ss", with the locale's abbreviated day
// name (LC_TIME), the day of the month in two digits and a 24-hour time. The status texts that
// follow it begin with a blank of their own. The prefix is UTF-8, as the locale gives it.
#include <chrono>
#include <string>

namespace qv {

std::string StatusLinePrefix(std::chrono::system_clock::time_point when);

}  // namespace qv
