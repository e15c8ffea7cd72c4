#pragma once
// A serial device or pseudo-terminal put into raw mode with the line settings a user gives.
//
//   ParseParity(word)            "none|even|odd|mark|space" (first letter is enough) -> Parity
//   BitsPerChar(settings)        start bit + data bits + parity bit + stop bits
//   CharsPerSecond(settings)     baud / BitsPerChar
//   OpenRawLine(path, settings)  opens read/write, non-blocking, raw, settings applied, input
//                                flushed; throws LineError with the OS text on failure
//   SetRaw(fd, settings)         the same termios set-up on an open descriptor
//
// Pseudo-terminals accept any speed and ignore it; the settings still go through termios so a
// real USB adapter and a pty are driven by the same code.
#include <stdexcept>
#include <string>

namespace qvtools {

enum class Parity { None, Even, Odd, Mark, Space };

struct LineSettings {
  int baud = 9600;
  Parity parity = Parity::None;
  int dataBits = 8;
  int stopBits = 1;
};

struct LineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Parity ParseParity(const std::string& word);
const char* ParityWord(Parity parity);
int BitsPerChar(const LineSettings& settings);
double CharsPerSecond(const LineSettings& settings);
int OpenRawLine(const std::string& path, const LineSettings& settings);
void SetRaw(int fd, const LineSettings& settings);

// "what: strerror(errno)" as a LineError.
[[noreturn]] void ThrowOsError(const std::string& what);

}  // namespace qvtools
