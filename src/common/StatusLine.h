#pragma once
// A status-log line: a time prefix, then the status text as it may be shown. Every status line
// passes through here, in the pane and on standard error alike.
//
//   StatusLinePrefix(when)   "ddd dd hh:mm:ss", with the abbreviated day name of the user's
//                            regional settings (DayName.h), the day of the month in two digits
//                            and a 24-hour time; UTF-8 text
//   StatusLineText(text)     the text with each control byte written as "{value}", and cut
//                            after kStatusTextShown bytes with its full length said
//
// Status texts carry words from outside: file and folder names, device paths, the OS's
// messages, fields the terminal sent. A line break among them would start a line of its own
// that reads like one of the program's, in the pane and in the journal; an ESC would drive the
// terminal that shows standard error. So the control bytes (below 32, and 127) are shown as
// codes, as are the five bytes cp1252 leaves undefined, which reach a UTF-8 terminal as C1
// control characters. None of the program's own status texts holds a control byte. The cap
// keeps a line that echoes a huge field from the line (a checksum message of a megabyte) from
// freezing the pane.
// The status texts that follow the prefix begin with a blank of their own.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

inline constexpr size_t kStatusTextShown = 2048;

std::string StatusLinePrefix(std::chrono::system_clock::time_point when);
std::string StatusLineText(std::string_view text);

}  // namespace qv
