#include "support/PtyInput.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace qv::test {

bool AwaitInputHeld(const std::string& device, std::chrono::milliseconds limit) {
  // Looking does not take the input: it stays queued for the next open.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  const bool held = ::poll(&p, 1, static_cast<int>(limit.count())) == 1 && (p.revents & POLLIN);
  ::close(fd);
  return held;
}

}  // namespace qv::test
