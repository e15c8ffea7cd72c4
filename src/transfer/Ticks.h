#pragma once
// The engine's time unit, the 55 ms tick, and its timer record.
//
//   SecondsToTicks(s)            s * 1675 div 92
//   TicksToSeconds(t)            (t + 9) * 92 div 1675
//   TimerStart(clock, timer, t)  start now, expire t ticks later (t capped at kMaxTimerTicks)
//   TimerIsExpired(clock, timer) the expiry has passed (a wrapped tick count included)
//   TimerElapsed(clock, timer)   ticks since the start
//   TimerRemaining(clock, timer) ticks to the expiry, never below 0
//
// The clock is injected so that tests move time by hand (common/Clock.h).
// Thread: pure functions; a TimerRecord belongs to whoever owns the record holding it.
#include <cstdint>

#include "common/Clock.h"

namespace qv {

// 2^31 - 1 milliseconds: the longest timer, and the correction for a wrapped tick count.
inline constexpr int32_t kMaxTimerTicks = 39045157;

struct TimerRecord {
  int32_t StartTicks = 0;
  int32_t ExpireTicks = 0;
};

int32_t SecondsToTicks(int32_t seconds);
int32_t TicksToSeconds(int32_t ticks);

void TimerStart(const Clock& clock, TimerRecord& timer, int32_t ticks);
bool TimerIsExpired(const Clock& clock, const TimerRecord& timer);
int32_t TimerElapsed(const Clock& clock, const TimerRecord& timer);
int32_t TimerRemaining(const Clock& clock, const TimerRecord& timer);

}  // namespace qv
