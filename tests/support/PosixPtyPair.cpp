#include "support/Deadline.h"
#include "support/PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <system_error>

namespace qv::test {

PtyPair::PtyPair() {
  int slave = -1;
  char name[256] = {};
  termios raw{};
  ::cfmakeraw(&raw);
  if (::openpty(&master_, &slave, name, &raw, nullptr) != 0) {
    throw std::system_error(errno, std::generic_category(), "openpty");
  }
  slavePath_ = name;
  ::close(slave);
  // Programs a test starts must not hold the line's master: one that does provides the line.
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair() { CloseMaster(); }

void PtyPair::CloseMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void PtyPair::Write(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "write to pty master");
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

size_t PtyPair::WriteSome(std::string_view bytes) const {
  if (bytes.empty()) return 0;
  const int flags = ::fcntl(master_, F_GETFL);
  ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  const ssize_t n = ::write(master_, bytes.data(), bytes.size());
  const int error = errno;
  ::fcntl(master_, F_SETFL, flags);
  if (n >= 0) return static_cast<size_t>(n);
  if (error == EAGAIN || error == EINTR) return 0;
  throw std::system_error(error, std::generic_category(), "write to pty master");
}

std::string PtyPair::ReadExactly(size_t count, int timeoutMs) const {
  std::string out;
  const Deadline deadline{std::chrono::milliseconds(timeoutMs)};
  while (out.size() < count) {
    const int left = deadline.MillisecondsLeft();
    if (left == 0) break;
    pollfd pfd{master_, POLLIN, 0};
    if (::poll(&pfd, 1, left) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - out.size()));
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace qv::test
