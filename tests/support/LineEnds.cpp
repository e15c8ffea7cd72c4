#include "support/LineEnds.h"

#include <stdexcept>

#include "lineio/FdWait.h"
#include "lineio/RawLine.h"

namespace qv::test {

RunningCable StartCable(const std::vector<std::string>& extraArgs) {
  std::vector<std::string> argv = {QV_LINESIM_EXE};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  RunningCable cable{std::make_unique<ToolProcess>(argv), "", ""};
  for (std::string* end : {&cable.endA, &cable.endB}) {
    const auto line = cable.process->ReadLine(std::chrono::seconds(5));
    if (!line || line->size() < 3) throw std::runtime_error("qv-linesim printed no device");
    *end = line->substr(2);
  }
  return cable;
}

int OpenEnd(const std::string& path) {
  return qvtools::OpenRawLine(path, qvtools::LineSettings{115200});
}

std::string ReadFor(int fd, size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = qvtools::Deadline::In(timeout);
  std::string got;
  while (got.size() < count && qvtools::WaitReadable(fd, deadline)) {
    got += qvtools::ReadAvailable(fd);
  }
  return got;
}

std::string ReadUntilQuiet(int fd, std::chrono::milliseconds quiet) {
  std::string got;
  while (qvtools::WaitReadable(fd, qvtools::Deadline::In(quiet))) got += qvtools::ReadAvailable(fd);
  return got;
}

}  // namespace qv::test
