#include "link/port/TriggerTable.h"

#include <algorithm>
#include <utility>

#include "common/Clock.h"
#include "common/ErrorCodes.h"
#include "link/port/ComPort.h"

namespace qv {

// Handles are slot numbers counted from 1, so 0 is never a trigger.
int TriggerTable::Allocate(Kind kind) {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].kind == Kind::Free) {
      const uint32_t arming = slots_[i].arming + 1;
      slots_[i] = Trigger{};
      slots_[i].kind = kind;
      slots_[i].arming = arming;
      return static_cast<int>(i + 1);
    }
  }
  return err::kNoMoreTriggers;
}

int TriggerTable::NewTimer() { return Allocate(Kind::Timer); }

int TriggerTable::NewStatus(StatusTriggerKind kind) {
  switch (kind) {
    case StatusTriggerKind::ModemStatus:
      return Allocate(Kind::ModemStatus);
    case StatusTriggerKind::OutputFree:
      return Allocate(Kind::OutputFree);
    case StatusTriggerKind::OutputUsed:
      return Allocate(Kind::OutputUsed);
  }
  return err::kBadArgument;
}

TriggerTable::Trigger* TriggerTable::Find(TriggerHandle handle, bool timer) {
  return const_cast<Trigger*>(std::as_const(*this).Find(handle, timer));
}

const TriggerTable::Trigger* TriggerTable::Find(TriggerHandle handle, bool timer) const {
  if (handle == 0 || handle > slots_.size()) return nullptr;
  const Trigger& t = slots_[handle - 1];
  if (t.kind == Kind::Free || (t.kind == Kind::Timer) != timer) return nullptr;
  return &t;
}

void TriggerTable::Drop(TriggerHandle handle) {
  if (handle == 0 || handle > slots_.size()) return;
  Trigger& t = slots_[handle - 1];
  t = Trigger{.arming = t.arming + 1};
}

void TriggerTable::DropAll() {
  for (size_t i = 0; i < slots_.size(); ++i) Drop(static_cast<TriggerHandle>(i + 1));
}

int TriggerTable::ArmTimer(TriggerHandle handle, int32_t ticks, bool activate, int64_t nowMs) {
  Trigger* t = Find(handle, true);
  if (t == nullptr) return err::kBadTriggerHandle;
  if (ticks != 0) t->ticks = std::max(ticks, 0);
  t->armed = activate;
  ++t->arming;
  t->expiryMs = nowMs + MsFromTicks(t->ticks);
  return err::kOk;
}

int TriggerTable::TimerRemaining(TriggerHandle handle, int64_t nowMs, int32_t& ticksLeft) const {
  const Trigger* t = Find(handle, true);
  if (t == nullptr) return err::kBadTriggerHandle;
  const int64_t leftMs = t->armed ? t->expiryMs - nowMs : 0;
  ticksLeft = leftMs > 0 ? static_cast<int32_t>((leftMs + kTickMs - 1) / kTickMs) : 0;
  return err::kOk;
}

int TriggerTable::ArmStatus(TriggerHandle handle, uint32_t value, bool activate,
                            uint32_t modemStatus) {
  Trigger* t = Find(handle, false);
  if (t == nullptr) return err::kBadTriggerHandle;
  t->value = value;
  t->baseline = modemStatus & value;
  t->armed = activate;
  ++t->arming;
  return err::kOk;
}

std::vector<FiredTrigger> TriggerTable::CollectDue(const PortLevels& levels) {
  std::vector<FiredTrigger> fired;
  const uint32_t freeSpace =
      levels.outputQueued >= kPortQueueSize ? 0 : kPortQueueSize - levels.outputQueued;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < slots_.size(); ++i) {
      Trigger& t = slots_[i];
      if (!t.armed || (t.kind == Kind::Timer) != (pass == 0)) continue;
      bool due = false;
      uint32_t measured = 0;
      switch (t.kind) {
        case Kind::Free:
          break;
        case Kind::Timer:
          due = levels.nowMs >= t.expiryMs;
          break;
        case Kind::ModemStatus:
          measured = levels.modemStatus;
          due = (levels.modemStatus & t.value) != t.baseline;
          break;
        case Kind::OutputFree:
          measured = freeSpace;
          due = freeSpace >= t.value;
          break;
        case Kind::OutputUsed:
          measured = levels.outputQueued;
          due = levels.outputQueued <= t.value;
          break;
      }
      if (!due) continue;
      t.armed = false;
      fired.push_back({static_cast<TriggerHandle>(i + 1),
                       t.kind == Kind::Timer ? kTimerTriggerMsg : kStatusTriggerMsg,
                       static_cast<uint16_t>(measured), t.arming});
    }
  }
  return fired;
}

bool TriggerTable::IsCurrent(const FiredTrigger& fired) const {
  return fired.handle != 0 && fired.handle <= slots_.size() &&
         slots_[fired.handle - 1].arming == fired.arming;
}

std::optional<int64_t> TriggerTable::NextTimerMs() const {
  std::optional<int64_t> next;
  for (const Trigger& t : slots_) {
    if (t.kind == Kind::Timer && t.armed && (!next || t.expiryMs < *next)) next = t.expiryMs;
  }
  return next;
}

bool TriggerTable::AnyArmed(Kind a, Kind b) const {
  return std::any_of(slots_.begin(), slots_.end(),
                     [&](const Trigger& t) { return t.armed && (t.kind == a || t.kind == b); });
}

bool TriggerTable::WatchesOutput() const { return AnyArmed(Kind::OutputFree, Kind::OutputUsed); }

bool TriggerTable::WatchesModem() const { return AnyArmed(Kind::ModemStatus, Kind::ModemStatus); }

}  // namespace qv
