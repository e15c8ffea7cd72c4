#include "lineio/FdWait.h"

#include <poll.h>
#include <unistd.h>
#include <cerrno>

#include "lineio/RawLine.h"

namespace qvtools {

namespace {

// Milliseconds left until the deadline, rounded up so that a wait never ends early.
int MsLeft(Deadline deadline) {
  const auto left = deadline.at - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

bool PollFor(int fd, short events, Deadline deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, MsLeft(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) ThrowOsError("poll");
  }
}

}  // namespace

bool WaitReadable(int fd, Deadline deadline) { return PollFor(fd, POLLIN, deadline); }

std::optional<unsigned char> ReadByte(int fd, Deadline deadline) {
  for (;;) {
    unsigned char b;
    const ssize_t n = read(fd, &b, 1);
    if (n == 1) return b;
    if (n < 0 && errno != EAGAIN && errno != EINTR) ThrowOsError("read from line");
    if (n == 0) throw LineError("line closed");
    if (!PollFor(fd, POLLIN, deadline)) return std::nullopt;
  }
}

std::string ReadAvailable(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && out.empty()) ThrowOsError("read from line");
    return out;
  }
}

void WriteAll(int fd, std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) ThrowOsError("write to line");
    if (!PollFor(fd, POLLOUT, deadline)) throw LineError("time-out writing to the line");
  }
}

}  // namespace qvtools
