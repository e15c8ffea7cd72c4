#include "support/Deadline.h"
#include "support/FarEnd.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>

namespace qv::test {

FarEnd::FarEnd() {
  int slave = -1;
  char name[256];
  if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
    throw std::system_error(errno, std::generic_category(), "openpty");
  }
  termios raw{};
  ::tcgetattr(master_, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(master_, TCSANOW, &raw);
  ::close(slave);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  slavePath_ = name;
}

FarEnd::~FarEnd() { HangUp(); }

void FarEnd::HangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void FarEnd::Send(std::string_view bytes) const {
  while (!bytes.empty()) {
    const size_t n = SendSome(bytes);
    bytes.remove_prefix(n);
    if (n == 0) {
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
  }
}

size_t FarEnd::SendSome(std::string_view bytes) const {
  if (bytes.empty()) return 0;
  const ssize_t n = ::write(master_, bytes.data(), bytes.size());
  if (n >= 0) return static_cast<size_t>(n);
  if (errno == EAGAIN || errno == EINTR) return 0;
  throw std::system_error(errno, std::generic_category(), "write to pty");
}

const std::string& FarEnd::Received() {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    received_.append(buffer, static_cast<size_t>(n));
  }
  return received_;
}

}  // namespace qv::test

namespace qv::test {

bool FarEnd::AwaitReceived(size_t count, int timeoutMs) {
  const Deadline deadline{std::chrono::milliseconds(timeoutMs)};
  while (Received().size() < count) {
    const int left = deadline.MillisecondsLeft();
    if (left == 0) return false;
    pollfd p{master_, POLLIN, 0};
    ::poll(&p, 1, left);
  }
  return true;
}

}  // namespace qv::test
