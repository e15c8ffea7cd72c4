#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

#include "support/WriterHold.h"

namespace qv::test {

WriterHold::WriterHold(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) throw std::runtime_error("cannot hold " + path);
  held_ = fd;
}

WriterHold::~WriterHold() { ::close(static_cast<int>(held_)); }

}  // namespace qv::test
