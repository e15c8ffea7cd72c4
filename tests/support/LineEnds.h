#pragma once
// Helpers for tests that drive a running qv-linesim: start it, open its ends, move bytes.
//
//   StartCable(extraArgs)          qv-linesim with the given options; both device paths read
//   OpenEnd(path)                  opens a device end raw and non-blocking
//   ReadFor(fd, count, timeout)    reads until count bytes came or the time-out
//   ReadUntilQuiet(fd, quiet)      reads until nothing arrives for `quiet`
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/ToolProcess.h"

namespace qv::test {

struct RunningCable {
  std::unique_ptr<ToolProcess> process;
  std::string endA;
  std::string endB;
};

RunningCable StartCable(const std::vector<std::string>& extraArgs);
int OpenEnd(const std::string& path);
std::string ReadFor(int fd, size_t count, std::chrono::milliseconds timeout);
std::string ReadUntilQuiet(int fd, std::chrono::milliseconds quiet);

}  // namespace qv::test
