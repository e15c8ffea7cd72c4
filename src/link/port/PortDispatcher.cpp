#include "link/port/PortDispatcher.h"

#include <algorithm>
#include <cerrno>

#include "common/Errors.h"

namespace qv {
namespace {

// Modem status of a device without modem lines: unknown and unchanging, carrier present.
constexpr uint32_t kNoModemLinesStatus = kModemStatusCarrier;

// How often modem lines are read while a modem-status trigger is armed: the driver offers no
// event to wait on next to the data, and the engine measures time in these ticks anyway.
constexpr int kModemPollMs = static_cast<int>(kTickMs);

constexpr int kEngineSlots = 1;

int BitsPerCharacter(const LineSettings& s) {
  return 1 + s.dataBits + (s.parity == Parity::pNone ? 0 : 1) + s.stopBits;
}

}  // namespace

PortDispatcher::PortDispatcher(std::unique_ptr<SerialDevice> device, const LineSettings& settings,
                               const Clock& clock, uint16_t handle, DispatcherHooks hooks)
    : device_(std::move(device)),
      settings_(settings),
      clock_(clock),
      handle_(handle),
      hooks_(std::move(hooks)) {
  sendQueue_.reserve(kPortQueueSize);
  thread_ = std::thread([this] { Run(); });
}

PortDispatcher::~PortDispatcher() { Stop(); }

void PortDispatcher::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  device_->Wake();
  if (thread_.joinable()) thread_.join();
}

void PortDispatcher::WakeFromOtherThread() const {
  // On the dispatcher thread the loop looks at its state again anyway after each event.
  if (std::this_thread::get_id() != threadId_.load()) device_->Wake();
}

// ---- receiving ----------------------------------------------------------------------------

Consumer PortDispatcher::LeaderLocked() const {
  return handlers_.empty() ? Consumer::Ui : Consumer::Engine;
}

size_t PortDispatcher::StopAtLocked() const {
  return flowControl_ ? kFlowStopAt : ReceiveQueue::Capacity();
}

size_t PortDispatcher::ResumeAtLocked() const {
  return flowControl_ ? kFlowResumeAt : ReceiveQueue::Capacity() / 2;
}

void PortDispatcher::UpdateReadPauseLocked() {
  const size_t backlog = queue_.Waiting(LeaderLocked());
  if (backlog >= StopAtLocked()) {
    readPaused_ = true;
  } else if (backlog <= ResumeAtLocked()) {
    readPaused_ = false;
  }
}

bool PortDispatcher::Take(Consumer c, uint8_t& out) {
  std::lock_guard lock(mutex_);
  if (!queue_.Take(c, out)) return false;
  WakeIfRoomLocked();
  return true;
}

size_t PortDispatcher::TakeRun(Consumer c, uint8_t* out, size_t max,
                               std::span<const uint8_t> ends) {
  std::lock_guard lock(mutex_);
  const size_t taken = queue_.TakeRun(c, out, max, ends);
  if (taken > 0) WakeIfRoomLocked();
  return taken;
}

void PortDispatcher::WakeIfRoomLocked() const {
  if (readPaused_ && queue_.Waiting(LeaderLocked()) <= ResumeAtLocked()) WakeFromOtherThread();
}

size_t PortDispatcher::Waiting(Consumer c) const {
  std::lock_guard lock(mutex_);
  return queue_.Waiting(c);
}

void PortDispatcher::Discard(Consumer c) {
  std::lock_guard lock(mutex_);
  queue_.Discard(c);
  // Without a running engine, a discard by the line protocol drops every waiting character,
  // the driver's included, as a purge of the port does. A running engine keeps its own.
  if (c == Consumer::Ui && handlers_.empty()) {
    queue_.Discard(Consumer::Engine);
    if (!lost_) device_->FlushInput();
  }
  if (readPaused_) WakeFromOtherThread();
}

uint64_t PortDispatcher::LostForUi() const {
  std::lock_guard lock(mutex_);
  return queue_.Lost(Consumer::Ui);
}

bool PortDispatcher::ReadLocked(std::vector<uint8_t>& buffer) {
  bool got = false;
  UpdateReadPauseLocked();
  while (!readPaused_ && !lost_) {
    const size_t room = StopAtLocked() - queue_.Waiting(LeaderLocked());
    const size_t wanted = std::min(room, buffer.size());
    const int n = device_->Read(buffer.data(), wanted);
    if (n < 0) {
      MarkLostLocked(n);
      break;
    }
    if (n == 0) break;
    queue_.Append(buffer.data(), static_cast<size_t>(n));
    got = true;
    UpdateReadPauseLocked();
    if (static_cast<size_t>(n) < wanted) break;
  }
  return got;
}

// ---- sending ------------------------------------------------------------------------------

void PortDispatcher::Send(const uint8_t* data, size_t length) {
  std::lock_guard lock(mutex_);
  if (lost_) throw ECommException(lostCode_);
  if (sendQueue_.size() + length > kPortQueueSize) throw ECommException(err::kOutputBufferTooSmall);
  size_t taken = 0;
  if (sendQueue_.empty() && length > 0) {
    const int n = device_->Write(data, length);
    if (n < 0) {
      MarkLostLocked(n);
      WakeFromOtherThread();
      throw ECommException(n);
    }
    taken = static_cast<size_t>(n);
  }
  sendQueue_.insert(sendQueue_.end(), data + taken, data + length);
  // Wake the thread to watch for room in the driver, or to look at output triggers.
  WakeFromOtherThread();
}

void PortDispatcher::FlushLocked() {
  if (sendQueue_.empty() || lost_) return;
  const int n = device_->Write(sendQueue_.data(), sendQueue_.size());
  if (n < 0) {
    MarkLostLocked(n);
    return;
  }
  sendQueue_.erase(sendQueue_.begin(), sendQueue_.begin() + n);
}

uint32_t PortDispatcher::OutputQueuedLocked() const {
  const int driver = lost_ ? 0 : device_->DriverOutputQueued();
  return static_cast<uint32_t>(sendQueue_.size()) + static_cast<uint32_t>(std::max(driver, 0));
}

uint32_t PortDispatcher::OutputQueued() const {
  std::lock_guard lock(mutex_);
  return OutputQueuedLocked();
}

// ---- triggers -----------------------------------------------------------------------------

int PortDispatcher::NewTimer() {
  std::lock_guard lock(mutex_);
  return triggers_.NewTimer();
}

int PortDispatcher::NewStatus(StatusTriggerKind kind) {
  std::lock_guard lock(mutex_);
  return triggers_.NewStatus(kind);
}

void PortDispatcher::Drop(TriggerHandle handle) {
  std::lock_guard lock(mutex_);
  triggers_.Drop(handle);
}

int PortDispatcher::ArmTimer(TriggerHandle handle, int32_t ticks, bool activate) {
  std::lock_guard lock(mutex_);
  const int code = triggers_.ArmTimer(handle, ticks, activate, clock_.NowMs());
  WakeFromOtherThread();
  return code;
}

int PortDispatcher::TimerRemaining(TriggerHandle handle, int32_t& ticksLeft) const {
  std::lock_guard lock(mutex_);
  return triggers_.TimerRemaining(handle, clock_.NowMs(), ticksLeft);
}

int PortDispatcher::ArmStatus(TriggerHandle handle, uint32_t value, bool activate) {
  std::lock_guard lock(mutex_);
  const int code = triggers_.ArmStatus(handle, value, activate, ModemStatusLocked());
  WakeFromOtherThread();
  return code;
}

void PortDispatcher::SetReceiveThreshold(int count) {
  std::lock_guard lock(mutex_);
  threshold_ = static_cast<size_t>(std::max(count, 1));
}

uint32_t PortDispatcher::ModemStatusLocked() const {
  if (!device_->HasModemLines()) return kNoModemLinesStatus;
  const int status = lost_ ? 0 : device_->ModemStatus();
  return status < 0 ? 0 : static_cast<uint32_t>(status);
}

bool PortDispatcher::CarrierPresent() const {
  std::lock_guard lock(mutex_);
  return (ModemStatusLocked() & kModemStatusCarrier) != 0;
}

void PortDispatcher::ClockMoved() { device_->Wake(); }

// ---- engine -------------------------------------------------------------------------------

void PortDispatcher::AddHandler(EngineHandler handler) {
  std::lock_guard lock(mutex_);
  if (!HasHandlerLocked(handler)) handlers_.push_back(handler);
  WakeFromOtherThread();
}

void PortDispatcher::RemoveHandler(EngineHandler handler) {
  std::lock_guard lock(mutex_);
  std::erase(handlers_, handler);
  WakeFromOtherThread();
}

bool PortDispatcher::HasHandlerLocked(EngineHandler handler) const {
  return std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end();
}

int PortDispatcher::SetSlot(int slot, void* record) {
  if (slot < 1 || slot > kEngineSlots) return err::kBadArgument;
  std::lock_guard lock(mutex_);
  engineSlot_ = record;
  return err::kOk;
}

void PortDispatcher::AwaitHandlers() {
  if (std::this_thread::get_id() == threadId_.load()) return;
  std::lock_guard call(callMutex_);
}

int PortDispatcher::GetSlot(int slot, void*& record) const {
  if (slot < 1 || slot > kEngineSlots) return err::kBadArgument;
  std::lock_guard lock(mutex_);
  record = engineSlot_;
  return err::kOk;
}

void PortDispatcher::SetFlowControl(HwFlowOptions hw, SwFlowOption sw) {
  std::lock_guard lock(mutex_);
  device_->SetFlowControl(hw, sw);
  flowControl_ = hw != 0 || sw != SwFlowOption::swfNone;
  WakeFromOtherThread();
}

void PortDispatcher::UiNotified() {
  std::lock_guard lock(mutex_);
  uiNoticePending_ = false;
}

// ---- the thread ---------------------------------------------------------------------------

void PortDispatcher::MarkLostLocked(int code) {
  if (lost_) return;
  lost_ = true;
  lostCode_ = code;
  sendQueue_.clear();
}

int PortDispatcher::WaitTimeoutLocked() const {
  int64_t timeout = -1;
  // Triggers are held until an engine handler is there to take their fire.
  if (handlers_.empty()) return static_cast<int>(timeout);
  auto sooner = [&](int64_t ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
  if (const auto next = triggers_.NextTimerMs())
    sooner(std::max<int64_t>(*next - clock_.NowMs(), 0));
  if (!lost_ && triggers_.WatchesOutput() && sendQueue_.empty()) {
    // A UART empties its buffer without a poll event: wait as long as the driver needs to
    // send what it holds at the line's speed, then look again.
    const int driver = device_->DriverOutputQueued();
    if (driver > 0 && settings_.baud > 0) {
      sooner(1 + int64_t{driver} * BitsPerCharacter(settings_) * 1000 / settings_.baud);
    }
  }
  if (!lost_ && triggers_.WatchesModem() && device_->HasModemLines()) sooner(kModemPollMs);
  if (uiNewsHeld_) sooner(std::max<int64_t>(uiNoticeNotBeforeMs_ - clock_.NowMs(), 0));
  return static_cast<int>(std::min<int64_t>(timeout, INT32_MAX));
}

PortDispatcher::Batch PortDispatcher::CollectLocked(bool newData) {
  Batch batch;
  const int64_t now = clock_.NowMs();
  engineNews_ = engineNews_ || newData;
  if (!handlers_.empty()) {
    const size_t waiting = queue_.Waiting(Consumer::Engine);
    if (waiting == 0) {
      engineNews_ = false;  // the engine has read or discarded it all meanwhile
    } else if (engineNews_ && waiting >= threshold_) {
      engineNews_ = false;
      batch.events.push_back({kDataAvailableMsg, static_cast<uint32_t>(waiting), 0, {}});
    }
    PortLevels levels;
    levels.nowMs = now;
    if (triggers_.WatchesOutput()) levels.outputQueued = OutputQueuedLocked();
    if (triggers_.WatchesModem()) levels.modemStatus = ModemStatusLocked();
    for (const FiredTrigger& fired : triggers_.CollectDue(levels)) {
      batch.events.push_back({fired.message, fired.handle, fired.measured, fired});
    }
  }
  if (newData && !uiNoticePending_ && queue_.Waiting(Consumer::Ui) > 0) uiNewsHeld_ = true;
  if (uiNewsHeld_ && (handlers_.empty() || now >= uiNoticeNotBeforeMs_)) {
    uiNewsHeld_ = false;
    uiNoticePending_ = true;
    uiNoticeNotBeforeMs_ = now + kTickMs;
    batch.notifyUi = true;
  }
  if (lost_ && !lostReported_) {
    lostReported_ = true;
    batch.notifyLost = true;
  }
  return batch;
}

void PortDispatcher::Deliver(const Batch& batch) {
  const uint32_t high = static_cast<uint32_t>(handle_) << 16;
  for (const Event& event : batch.events) {
    std::vector<EngineHandler> handlers;
    {
      std::lock_guard lock(mutex_);
      handlers = handlers_;
    }
    for (EngineHandler handler : handlers) {
      {
        // A handler removed by an earlier call of this batch is not called again, and a fire
        // is not delivered once its trigger was armed again, disarmed or dropped meanwhile.
        std::lock_guard lock(mutex_);
        if (!HasHandlerLocked(handler)) continue;
        if (event.trigger && !triggers_.IsCurrent(*event.trigger)) break;
      }
      std::lock_guard call(callMutex_);
      std::exception_ptr failure;
      try {
        handler(event.message, event.param, high | event.low);
      } catch (...) {
        failure = std::current_exception();
      }
      // Handed on only after the catch has let go of the exception, so the thread that takes
      // it over holds the last reference and frees it there.
      if (failure) hooks_.failure(std::move(failure));
    }
  }
  if (batch.notifyUi) hooks_.dataForUi();
  if (batch.notifyLost) hooks_.lost(lostCode_);
}

void PortDispatcher::Run() {
  threadId_ = std::this_thread::get_id();
  std::vector<uint8_t> buffer(ReceiveQueue::Capacity());
  std::unique_lock lock(mutex_);
  bool newData = false;
  while (!stopping_) {
    Batch batch = CollectLocked(newData);
    newData = false;
    if (!batch.events.empty() || batch.notifyUi || batch.notifyLost) {
      lock.unlock();
      Deliver(batch);
      lock.lock();
      continue;
    }

    UpdateReadPauseLocked();
    WaitFor what;
    what.device = !lost_;
    what.read = !readPaused_;
    what.write = !sendQueue_.empty();
    const int timeout = WaitTimeoutLocked();
    lock.unlock();
    const WaitResult result = device_->Wait(what, timeout);
    lock.lock();
    if (stopping_ || lost_) continue;

    if (result.readable || result.hungUp) newData = ReadLocked(buffer);
    if (result.writable) FlushLocked();
    // A hang-up with its last characters read (or no room left for them) ends the device.
    if (result.hungUp) MarkLostLocked(OsErrorCode(EIO));
  }
}

}  // namespace qv
