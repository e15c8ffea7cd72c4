#pragma once
// Reads and writes on a non-blocking descriptor that never wait past a deadline.
//
//   Deadline::In(ms)               a point that many milliseconds from now
//   WaitReadable(fd, deadline)     true when the descriptor has input (or hung up) in time
//   ReadByte(fd, deadline)         the next byte, or nothing at the deadline
//   ReadAvailable(fd)              whatever can be read now without waiting (may be empty)
//   WriteAll(fd, bytes, deadline)  every byte written, else LineError (time-out or OS error)
//
// EIO on a pseudo-terminal means "no one at the other end"; it is reported as an error, never
// retried in a loop.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace qvtools {

using SteadyTime = std::chrono::steady_clock::time_point;

struct Deadline {
  SteadyTime at;
  static Deadline In(std::chrono::milliseconds ms) {
    return {std::chrono::steady_clock::now() + ms};
  }
  bool Passed() const { return std::chrono::steady_clock::now() >= at; }
};

bool WaitReadable(int fd, Deadline deadline);
std::optional<unsigned char> ReadByte(int fd, Deadline deadline);
std::string ReadAvailable(int fd);
void WriteAll(int fd, std::string_view bytes, Deadline deadline);

}  // namespace qvtools
