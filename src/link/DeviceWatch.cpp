#include "link/DeviceWatch.h"

#include <algorithm>

namespace qv {
namespace {

using std::chrono::milliseconds;

// The longest the watch sleeps without looking at the path.
constexpr milliseconds kLookEvery{1000};

}  // namespace

DeviceWatch::DeviceWatch(std::string path, milliseconds settle, std::function<void()> onReady)
    : path_(std::move(path)),
      settle_(settle),
      onReady_(std::move(onReady)),
      wait_(path_),
      thread_([this] { Run(); }) {}

DeviceWatch::~DeviceWatch() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  Wake();
  thread_.join();
}

void DeviceWatch::RetryIn(milliseconds delay) {
  {
    std::lock_guard lock(mutex_);
    retry_ = delay;
  }
  Wake();
}

const char* DeviceWatch::EventSource() const { return wait_.EventSource(); }

void DeviceWatch::Wake() { wait_.Wake(); }

void DeviceWatch::Run() {
  // A device already back when the watch starts settles from now, not from the first look.
  Step(std::chrono::steady_clock::now(), wait_.Present());
  for (;;) {
    wait_.Sleep(PollTimeoutMs(std::chrono::steady_clock::now()));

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
    Step(now, wait_.Present());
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
