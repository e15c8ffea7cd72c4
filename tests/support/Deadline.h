#pragma once
// A point in time that a wait in a test must not pass, and the milliseconds left until it:
// what the waits on a far end, a pty or an X client pass to poll() or a timed read.
#include <algorithm>
#include <chrono>

namespace qv::test {

class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds limit)
      : at_(std::chrono::steady_clock::now() + limit) {}

  // Zero once the deadline has passed.
  int MillisecondsLeft() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        at_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  }

 private:
  std::chrono::steady_clock::time_point at_;
};

}  // namespace qv::test
