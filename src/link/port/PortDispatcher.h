#pragma once
// The dispatcher of one open port: a thread that waits on the device, fills the receive queue,
// flushes the send queue, runs the triggers and calls the engine handlers.
//
//   PortDispatcher(device, settings, clock, handle, hooks)   starts the thread
//   Stop()                          ends the thread (also done by the destructor); UI thread
//   SetFlowControl(hw, sw)          applies flow control; changes how much input is taken in
//   Take(c, out) / Waiting(c)       the next character / the count waiting for consumer c
//   TakeRun(c, out, max, ends)      up to max characters for c, ending after the first one
//                                   found in ends (ReceiveQueue::TakeRun)
//   Discard(c)                      drops what waits for c; when the UI consumer discards and
//                                   no engine runs, the driver's input is dropped too
//   LostForUi()                     characters the UI consumer missed while an engine ran
//   Send(data, n)                   queues all n bytes in order, or raises -3006 and none
//   OutputQueued()                  our queued bytes plus the driver's (TIOCOUTQ)
//   NewTimer/NewStatus/Drop/ArmTimer/TimerRemaining/ArmStatus/SetReceiveThreshold
//                                   the trigger operations of EnginePort.h
//   AddHandler/RemoveHandler, SetSlot/GetSlot, Settings(), CarrierPresent()
//   ClockMoved()                    looks at the timers again now (for a clock that moves
//                                   without real time passing)
//   UiNotified()                    called by the UI-side notice as it starts, so the next
//                                   arrival posts a new one
//
// Receive policy: the device is read only while the queue has room for the consumer that
// matters, so nothing is ever dropped here: the rest stays in the driver, which with flow
// control stops the peer. The UI consumer matters unless an engine handler is registered;
// then only the engine does, and a UI consumer more than a queue behind loses its oldest
// characters, so a busy UI thread never stalls a transfer. With flow control, reading stops
// at kFlowStopAt waiting characters and starts again at kFlowResumeAt; without, it stops with
// the queue full and starts again once half of it was taken. Starting again at the first
// character taken would cost a wake-up of this thread, a read and a notice for every character
// of a flood: seconds for each megabyte.
//
// Engine events: data available and fired triggers reach the engine handlers only. While none
// is registered, triggers stay armed and news of arrived data is kept, so that what happens
// between a transfer's first step (on the UI thread) and the registration of its handler is
// delivered once the handler is there. A trigger's fire is delivered only while it still
// answers the trigger's last arming: a handler that re-arms a trigger whose earlier fire is
// already collected in the same round gets the fire of the new arming, not the old one.
//
// UI notices: the UI side hears of new characters at once while no engine runs. While one
// does, the UI only watches the protocol's traffic go by, so it hears of it once a tick at most:
// a wake-up of the UI thread for every reply would cost more than the packet itself. News
// still held when the last handler goes is posted straight away.
//
// Waits: poll on the device (POLLOUT only while output is queued) and on a wake-up event that
// every operation from another thread signals. With nothing armed the thread sleeps without
// a timeout. A device that hangs up or fails is no longer watched; hooks.lost reports it once.
//
// Thread: all state below is guarded by mutex_. Hooks and engine handlers are called on the
// dispatcher thread without the lock, engine handlers first. A failure escaping an engine
// handler goes to hooks.failure and the dispatcher carries on with the next call. Every public
// operation may run on any thread, except Stop, which must not run on the dispatcher thread.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "common/Clock.h"
#include "common/EnginePort.h"
#include "link/port/ComPort.h"
#include "link/port/ReceiveQueue.h"
#include "link/port/SerialDevice.h"
#include "link/port/TriggerTable.h"

namespace qv {

struct DispatcherHooks {
  std::function<void()> dataForUi;                  // characters arrived for the UI consumer
  std::function<void(int code)> lost;               // the device went away or failed
  std::function<void(std::exception_ptr)> failure;  // an engine handler raised this
};

class PortDispatcher {
 public:
  PortDispatcher(std::unique_ptr<SerialDevice> device, const LineSettings& settings,
                 const Clock& clock, uint16_t handle, DispatcherHooks hooks);
  ~PortDispatcher();
  PortDispatcher(const PortDispatcher&) = delete;
  PortDispatcher& operator=(const PortDispatcher&) = delete;

  void Stop();
  void SetFlowControl(HwFlowOptions hw, SwFlowOption sw);

  bool Take(Consumer c, uint8_t& out);
  size_t TakeRun(Consumer c, uint8_t* out, size_t max, std::span<const uint8_t> ends);
  size_t Waiting(Consumer c) const;
  void Discard(Consumer c);
  uint64_t LostForUi() const;

  void Send(const uint8_t* data, size_t length);
  uint32_t OutputQueued() const;

  int NewTimer();
  int NewStatus(StatusTriggerKind kind);
  void Drop(TriggerHandle handle);
  int ArmTimer(TriggerHandle handle, int32_t ticks, bool activate);
  int TimerRemaining(TriggerHandle handle, int32_t& ticksLeft) const;
  int ArmStatus(TriggerHandle handle, uint32_t value, bool activate);
  void SetReceiveThreshold(int count);

  void AddHandler(EngineHandler handler);
  void RemoveHandler(EngineHandler handler);
  int SetSlot(int slot, void* record);
  int GetSlot(int slot, void*& record) const;
  // Returns once no handler call is running; at once on the dispatcher thread itself.
  void AwaitHandlers();

  const LineSettings& Settings() const { return settings_; }
  bool CarrierPresent() const;
  void ClockMoved();
  void UiNotified();

 private:
  struct Event {
    uint32_t message;
    uint32_t param;
    uint16_t low;
    std::optional<FiredTrigger> trigger;  // the fire this event delivers, if any
  };
  struct Batch {
    std::vector<Event> events;
    bool notifyUi = false;
    bool notifyLost = false;
  };

  void Run();
  Batch CollectLocked(bool newData);
  void Deliver(const Batch& batch);
  int WaitTimeoutLocked() const;
  bool ReadLocked(std::vector<uint8_t>& buffer);
  void FlushLocked();
  void MarkLostLocked(int code);
  void WakeFromOtherThread() const;
  Consumer LeaderLocked() const;
  size_t StopAtLocked() const;
  size_t ResumeAtLocked() const;
  void UpdateReadPauseLocked();
  void WakeIfRoomLocked() const;
  uint32_t OutputQueuedLocked() const;
  uint32_t ModemStatusLocked() const;
  bool HasHandlerLocked(EngineHandler handler) const;

  const std::unique_ptr<SerialDevice> device_;
  const LineSettings settings_;
  const Clock& clock_;
  const uint16_t handle_;
  const DispatcherHooks hooks_;

  mutable std::mutex mutex_;
  // Held by the dispatcher thread for each handler call, so AwaitHandlers can wait one out.
  // Never taken while mutex_ is held.
  std::mutex callMutex_;
  ReceiveQueue queue_;
  std::vector<uint8_t> sendQueue_;
  TriggerTable triggers_;
  std::vector<EngineHandler> handlers_;
  void* engineSlot_ = nullptr;
  size_t threshold_ = 1;
  bool engineNews_ = false;  // characters arrived since the engine was last told
  bool flowControl_ = false;
  bool readPaused_ = false;
  bool uiNoticePending_ = false;  // posted, and the UI side has not started on it yet
  bool uiNewsHeld_ = false;       // arrivals the UI side has yet to hear of; never while pending
  int64_t uiNoticeNotBeforeMs_ = 0;
  bool stopping_ = false;
  bool lost_ = false;
  bool lostReported_ = false;
  int lostCode_ = 0;

  // Set by the thread itself as it starts, so no one reads `thread_` while it is assigned.
  std::atomic<std::thread::id> threadId_{};
  std::thread thread_;
};

}  // namespace qv
