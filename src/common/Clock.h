#pragma once
// Monotonic time for the engine and the dispatcher, and the 55 ms tick.
//
//   Clock::NowMs()        milliseconds of a monotonic clock (any origin)
//   TicksFromMs(ms)       whole 55 ms ticks in a span of milliseconds
//   MsFromTicks(ticks)    milliseconds in a number of ticks
//   SteadyClock           the real clock (std::chrono::steady_clock)
//   ManualClock           a clock that moves only when a test advances it
// Thread: every implementation may be read from any thread.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace qv {

inline constexpr int64_t kTickMs = 55;

constexpr int64_t TicksFromMs(int64_t ms) { return ms / kTickMs; }
constexpr int64_t MsFromTicks(int64_t ticks) { return ticks * kTickMs; }

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t NowMs() const = 0;
  int32_t NowTicks() const { return static_cast<int32_t>(TicksFromMs(NowMs())); }
};

class SteadyClock final : public Clock {
 public:
  int64_t NowMs() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  static SteadyClock& Instance() {
    static SteadyClock clock;
    return clock;
  }
};

class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t startMs = 0) : nowMs_(startMs) {}
  int64_t NowMs() const override { return nowMs_.load(); }
  void AdvanceMs(int64_t ms) { nowMs_ += ms; }
  void SetMs(int64_t ms) { nowMs_ = ms; }

 private:
  std::atomic<int64_t> nowMs_;
};

}  // namespace qv
