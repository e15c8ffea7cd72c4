#include "transfer/Ticks.h"

#include <algorithm>

namespace qv {

int32_t SecondsToTicks(int32_t seconds) {
  return static_cast<int32_t>(int64_t{seconds} * 1675 / 92);
}

int32_t TicksToSeconds(int32_t ticks) {
  return static_cast<int32_t>((int64_t{ticks} + 9) * 92 / 1675);
}

void TimerStart(const Clock& clock, TimerRecord& timer, int32_t ticks) {
  timer.StartTicks = clock.NowTicks();
  timer.ExpireTicks = timer.StartTicks + std::min(ticks, kMaxTimerTicks);
}

bool TimerIsExpired(const Clock& clock, const TimerRecord& timer) {
  const int32_t now = clock.NowTicks();
  if (now < timer.StartTicks) return timer.ExpireTicks < now + kMaxTimerTicks;
  return timer.ExpireTicks < now;
}

int32_t TimerElapsed(const Clock& clock, const TimerRecord& timer) {
  const int32_t now = clock.NowTicks();
  return now - timer.StartTicks + (now < timer.StartTicks ? kMaxTimerTicks : 0);
}

int32_t TimerRemaining(const Clock& clock, const TimerRecord& timer) {
  const int32_t now = clock.NowTicks();
  const int32_t left = timer.ExpireTicks - now - (now < timer.StartTicks ? kMaxTimerTicks : 0);
  return std::max(left, 0);
}

}  // namespace qv
