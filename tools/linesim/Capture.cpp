#include "linesim/Capture.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "lineio/RawLine.h"

namespace qvtools {

namespace {

void PutLittleEndian(std::FILE* f, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), f);
}

}  // namespace

Capture::Capture(const std::string& path)
    : file_(std::fopen(path.c_str(), "wb")), start_(Clock::now()) {
  if (!file_) throw LineError("cannot create " + path + ": " + std::strerror(errno));
}

Capture::~Capture() {
  const bool failed = std::ferror(file_) != 0;
  if (std::fclose(file_) != 0 || failed) {
    std::fputs("qv-linesim: the capture file is incomplete\n", stderr);
  }
}

void Capture::Delivered(int direction, Clock::time_point t, std::string_view bytes) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t - start_).count();
  PutLittleEndian(file_, static_cast<uint64_t>(direction), 1);
  PutLittleEndian(file_, static_cast<uint64_t>(micros), 8);
  PutLittleEndian(file_, bytes.size(), 4);
  std::fwrite(bytes.data(), 1, bytes.size(), file_);
}

}  // namespace qvtools
