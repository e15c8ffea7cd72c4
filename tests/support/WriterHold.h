#pragma once
// A writer that holds a file the way the platform's writers keep others out while they write:
// an exclusive flock on POSIX, a handle that shares reading only on Windows. For the tests of
// files that must not be sent while someone writes them.
#include <cstdint>
#include <string>

namespace qv::test {

class WriterHold {
 public:
  explicit WriterHold(const std::string& path);
  ~WriterHold();
  WriterHold(const WriterHold&) = delete;
  WriterHold& operator=(const WriterHold&) = delete;

 private:
  intptr_t held_ = -1;
};

}  // namespace qv::test
