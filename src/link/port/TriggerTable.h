#pragma once
// The timer and status triggers of one open port.
//
//   NewTimer() / NewStatus(kind)      a new inactive trigger: its handle, or -5001 when all
//                                     kMaxTriggers slots are taken
//   Drop(h) / DropAll()               the trigger is gone (an unknown handle is no error)
//   ArmTimer(h, ticks, on, nowMs)     (re)starts a timer for `ticks` 55 ms ticks (0: the ticks
//                                     given last time) or stops it; -5003 for a bad handle
//   TimerRemaining(h, nowMs, &ticks)  whole ticks left, rounded up; 0 once expired or stopped
//   ArmStatus(h, value, on, modem)    arms a status trigger against `value`; a modem trigger
//                                     remembers the masked lines of `modem`; -5003 if bad
//   CollectDue(levels)                the armed triggers that are due now, disarmed; timers
//                                     first, in handle order
//   IsCurrent(fired)                  the trigger has not been armed, disarmed or dropped
//                                     since it fired: its fire still answers the last arming
//   NextTimerMs()                     the earliest expiry of an armed timer, if any
//   WatchesOutput() / WatchesModem()  an output / modem-status trigger is armed
//
// Thread: none of its own; the dispatcher guards it with its lock.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/EnginePort.h"

namespace qv {

struct PortLevels {
  int64_t nowMs = 0;
  uint32_t outputQueued = 0;  // read only when WatchesOutput()
  uint32_t modemStatus = 0;   // read only when WatchesModem()
};

struct FiredTrigger {
  TriggerHandle handle = 0;
  uint32_t message = 0;   // kTimerTriggerMsg or kStatusTriggerMsg
  uint16_t measured = 0;  // a status trigger's measured value; 0 for a timer
  uint32_t arming = 0;    // which arming of the trigger fired
};

class TriggerTable {
 public:
  static constexpr size_t kMaxTriggers = 32;

  int NewTimer();
  int NewStatus(StatusTriggerKind kind);
  void Drop(TriggerHandle handle);
  void DropAll();
  int ArmTimer(TriggerHandle handle, int32_t ticks, bool activate, int64_t nowMs);
  int TimerRemaining(TriggerHandle handle, int64_t nowMs, int32_t& ticksLeft) const;
  int ArmStatus(TriggerHandle handle, uint32_t value, bool activate, uint32_t modemStatus);
  std::vector<FiredTrigger> CollectDue(const PortLevels& levels);
  bool IsCurrent(const FiredTrigger& fired) const;
  std::optional<int64_t> NextTimerMs() const;
  bool WatchesOutput() const;
  bool WatchesModem() const;

 private:
  enum class Kind : uint8_t { Free, Timer, ModemStatus, OutputFree, OutputUsed };
  struct Trigger {
    Kind kind = Kind::Free;
    bool armed = false;
    int32_t ticks = 0;      // timer: the ticks given last time
    int64_t expiryMs = 0;   // timer
    uint32_t value = 0;     // status: mask, free space or queued count
    uint32_t baseline = 0;  // modem status: masked lines at arming
    uint32_t arming = 0;    // counts every change of the slot: allocation, arming, dropping
  };

  int Allocate(Kind kind);
  Trigger* Find(TriggerHandle handle, bool timer);
  const Trigger* Find(TriggerHandle handle, bool timer) const;
  bool AnyArmed(Kind a, Kind b) const;

  std::array<Trigger, kMaxTriggers> slots_{};
};

}  // namespace qv
