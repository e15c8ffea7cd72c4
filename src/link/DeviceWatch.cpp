#include "link/DeviceWatch.h"

#include <algorithm>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link/DeviceEvents.h"

namespace qv {
namespace {

using std::chrono::milliseconds;

// The longest the watch sleeps without looking at the path.
constexpr milliseconds kLookEvery{1000};

bool Present(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

DeviceWatch::DeviceWatch(std::string path, milliseconds settle, std::function<void()> onReady)
    : path_(std::move(path)),
      settle_(settle),
      onReady_(std::move(onReady)),
      events_(WatchDeviceEvents(path_)),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      thread_([this] { Run(); }) {}

DeviceWatch::~DeviceWatch() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  Wake();
  thread_.join();
  if (wakeFd_ >= 0) close(wakeFd_);
}

void DeviceWatch::RetryIn(milliseconds delay) {
  {
    std::lock_guard lock(mutex_);
    retry_ = delay;
  }
  Wake();
}

const char* DeviceWatch::EventSource() const { return events_ ? events_->Name() : ""; }

void DeviceWatch::Wake() {
  const uint64_t one = 1;
  if (wakeFd_ >= 0 && write(wakeFd_, &one, sizeof one) < 0) {
    // The counter is full, so the thread is due to wake anyway.
  }
}

void DeviceWatch::Run() {
  // A device already back when the watch starts settles from now, not from the first look.
  Step(std::chrono::steady_clock::now(), Present(path_));
  for (;;) {
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {events_ ? events_->Fd() : -1, POLLIN, 0}};
    poll(fds, 2, PollTimeoutMs(std::chrono::steady_clock::now()));
    if (fds[0].revents & POLLIN) {
      uint64_t count;
      if (read(wakeFd_, &count, sizeof count) < 0) count = 0;
    }
    // Drained on every wake, not only when readable: a folder that could not be watched
    // before is tried again.
    if (events_) events_->Drain();

    std::optional<milliseconds> retry;
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
      retry.swap(retry_);
    }
    const Time now = std::chrono::steady_clock::now();
    if (retry) {
      state_ = State::kDelayed;
      due_ = now + *retry;
    }
    Step(now, Present(path_));
  }
}

// state     | path there                         | path missing
// ----------+------------------------------------+-------------------
// kAbsent   | kSettling, due in `settle`         | stay
// kSettling | when due: report, kReported        | kAbsent
// kReported | stay (until RetryIn)               | stay
// kDelayed  | when due: report, kReported        | when due: kAbsent
void DeviceWatch::Step(Time now, bool present) {
  switch (state_) {
    case State::kAbsent:
      if (present) {
        state_ = State::kSettling;
        due_ = now + settle_;
      }
      break;
    case State::kSettling:
      if (!present) {
        state_ = State::kAbsent;
        break;
      }
      [[fallthrough]];
    case State::kDelayed:
      if (now < due_) break;
      if (!present) {
        state_ = State::kAbsent;
        break;
      }
      state_ = State::kReported;
      onReady_();
      break;
    case State::kReported:
      break;
  }
}

int DeviceWatch::PollTimeoutMs(Time now) const {
  switch (state_) {
    case State::kReported:
      return -1;
    case State::kSettling:
    case State::kDelayed: {
      const auto left = std::chrono::ceil<milliseconds>(due_ - now);
      return static_cast<int>(std::clamp(left, milliseconds(0), kLookEvery).count());
    }
    case State::kAbsent:
      break;
  }
  return static_cast<int>(kLookEvery.count());
}

}  // namespace qv
