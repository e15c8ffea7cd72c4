#pragma once
// A record of when each byte reached the far end of the cable, for measuring protocol timing
// on the line itself rather than inside either program.
//
//   Capture(path)                 creates (or empties) the file; throws LineError on failure
//   Delivered(direction, t, bytes) appends one record: bytes that arrived together at time t
//
// File format, one record after another, little-endian:
//   u8 direction (0: A to B, 1: B to A), i64 microseconds since the capture began,
//   u32 length, then the bytes.
// Records are buffered and written out when the buffer fills and when the capture is
// destroyed; a write that failed is reported on stderr then.
// Not thread-safe; the cable's one loop owns it.
#include <cstdio>
#include <string>
#include <string_view>

#include "linesim/LineDirection.h"

namespace qvtools {

class Capture {
 public:
  explicit Capture(const std::string& path);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  void Delivered(int direction, Clock::time_point t, std::string_view bytes);

 private:
  std::FILE* file_;
  Clock::time_point start_;
};

}  // namespace qvtools
