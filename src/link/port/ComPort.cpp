#include "link/port/ComPort.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "common/Clock.h"
#include "common/Errors.h"
#include "common/UiLoop.h"
#include "config/DeviceMap.h"
#include "link/port/PortDispatcher.h"
#include "link/port/SerialDevice.h"

namespace qv {
namespace {

// The dispatch log keeps this many of its newest entries.
constexpr size_t kDispatchLogLimit = 10000;

}  // namespace

// The port's state and its engine face; a private class, so its members are open to ComPort. The
// line settings, the dispatcher pointer and the handlers belong to the UI thread; the dispatcher
// thread reaches the dispatcher only while it exists (it is created before the thread starts and
// destroyed after it ends). The port callbacks and the dispatch log have locks of their own.
class ComPort::Impl final : public EnginePort {
 public:
  Impl(UiLoop& ui, const Clock& clock) : ui_(ui), clock_(clock) {}
  ~Impl() override { Close(false); }

  void Open();
  void Close(bool notify);
  PortDispatcher& Need() const {
    if (!dispatcher_) throw ECommException(err::kNotOpen);
    return *dispatcher_;
  }
  void ApplyFlowControl() {
    if (dispatcher_) dispatcher_->SetFlowControl(hw_, sw_);
  }
  std::string DevicePath() const {
    return resolver_ ? resolver_(comNumber_) : DefaultDevicePath(comNumber_);
  }

  // EnginePort
  bool IsOpen() const override { return dispatcher_ != nullptr; }
  int32_t Baud() const override { return settings_.baud; }
  uint16_t DispatcherHandle() const override { return handle_; }
  TriggerHandle NewTimerTrigger() override { return Checked(Need().NewTimer()); }
  TriggerHandle NewStatusTrigger(StatusTriggerKind kind) override {
    return Checked(Need().NewStatus(kind));
  }
  void DropTrigger(TriggerHandle handle) override {
    if (dispatcher_) dispatcher_->Drop(handle);
  }
  int ArmTimerTrigger(TriggerHandle handle, int32_t ticks, bool activate) override {
    return Need().ArmTimer(handle, ticks, activate);
  }
  int TimerTriggerRemaining(TriggerHandle handle, int32_t& ticksLeft) override {
    return Need().TimerRemaining(handle, ticksLeft);
  }
  int ArmStatusTrigger(TriggerHandle handle, uint32_t value, bool activate) override {
    return Need().ArmStatus(handle, value, activate);
  }
  void SetReceiveThreshold(int count) override { Need().SetReceiveThreshold(count); }
  void AddEngineHandler(EngineHandler handler) override { Need().AddHandler(handler); }
  void RemoveEngineHandler(EngineHandler handler) override { Need().RemoveHandler(handler); }
  int SetEngineSlot(int slot, void* record) override { return Need().SetSlot(slot, record); }
  int GetEngineSlot(int slot, void*& record) override { return Need().GetSlot(slot, record); }
  void AwaitEngineCalls() override {
    if (dispatcher_) dispatcher_->AwaitHandlers();
  }
  LineSettings GetLineSettings() const override { return Need().Settings(); }
  bool CarrierPresent() const override { return Need().CarrierPresent(); }
  bool CharsWaiting() override { return Need().Waiting(Consumer::Engine) > 0; }
  uint8_t ReadChar() override { return Read(Consumer::Engine); }
  int DiscardInput() override {
    Need().Discard(Consumer::Engine);
    return err::kOk;
  }
  void SendChar(uint8_t c) override { Need().Send(&c, 1); }
  void SendBlock(const uint8_t* data, size_t length) override { Need().Send(data, length); }
  uint32_t OutputQueued() const override { return dispatcher_ ? dispatcher_->OutputQueued() : 0; }
  void AddLogEntry(int kind, int subKind, std::string_view text, int32_t value) override;
  int AddPortCallback(std::function<void(int event)> callback) override;
  void RemovePortCallback(int id) override;

  uint8_t Read(Consumer c) {
    uint8_t out = 0;
    if (!Need().Take(c, out)) throw ECommException(err::kBufferIsEmpty);
    return out;
  }

  UiLoop& ui_;
  const Clock& clock_;
  uint16_t comNumber_ = 1;
  LineSettings settings_{9600, Parity::pNone, 8, 1};
  HwFlowOptions hw_ = 0;
  SwFlowOption sw_ = SwFlowOption::swfNone;
  std::function<void(uint16_t)> onTriggerAvail_;
  std::function<void(int)> onPortLost_;
  std::function<std::string(uint16_t)> resolver_;

  static TriggerHandle Checked(int result) {
    CheckCode(result);
    return static_cast<TriggerHandle>(result);
  }
  void NotifyCallbacks(int event);
  void PostDataNotice();
  void PostLost(int code);
  void PostFailure(std::exception_ptr failure);

  std::unique_ptr<PortDispatcher> dispatcher_;
  uint16_t handle_ = 0;
  // Notices posted to the UI thread carry the open they belong to, and are ignored once the
  // port has closed (or the object is gone: `alive_` expires with it).
  uint64_t session_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  std::mutex callbackMutex_;
  std::vector<std::pair<int, std::function<void(int)>>> callbacks_;
  int nextCallbackId_ = 1;

  mutable std::mutex logMutex_;
  bool logging_ = false;
  std::deque<DispatchLogEntry> log_;
};

void ComPort::Impl::Open() {
  if (dispatcher_) return;
  auto device = SerialDevice::Open(DevicePath(), settings_);
  handle_ = RegisterEnginePort(this);
  ++session_;
  try {
    dispatcher_ = std::make_unique<PortDispatcher>(
        std::move(device), settings_, clock_, handle_,
        DispatcherHooks{[this] { PostDataNotice(); }, [this](int code) { PostLost(code); },
                        [this](std::exception_ptr e) { PostFailure(std::move(e)); }});
    ApplyFlowControl();
  } catch (...) {
    Close(false);
    throw;
  }
  NotifyCallbacks(kPortOpening);
}

void ComPort::Impl::Close(bool notify) {
  if (!dispatcher_) {
    if (handle_ != 0) UnregisterEnginePort(std::exchange(handle_, 0));
    return;
  }
  if (notify) NotifyCallbacks(kPortClosing);
  // The engine may still look its record up by handle until the thread has ended.
  dispatcher_->Stop();
  dispatcher_.reset();
  UnregisterEnginePort(std::exchange(handle_, 0));
  ++session_;
  if (notify) NotifyCallbacks(kPortClosed);
}

void ComPort::Impl::PostDataNotice() {
  ui_.Post([this, alive = std::weak_ptr<int>(alive_), session = session_] {
    if (alive.expired() || session != session_ || !dispatcher_) return;
    dispatcher_->UiNotified();
    const size_t waiting = dispatcher_->Waiting(Consumer::Ui);
    if (waiting > 0 && onTriggerAvail_) {
      onTriggerAvail_(static_cast<uint16_t>(std::min<size_t>(waiting, UINT16_MAX)));
    }
  });
}

void ComPort::Impl::PostLost(int code) {
  ui_.Post([this, alive = std::weak_ptr<int>(alive_), session = session_, code] {
    if (alive.expired() || session != session_) return;
    Close(true);
    if (onPortLost_) onPortLost_(code);
  });
}

// A failure inside an engine handler is raised again on the UI thread, where the loop that
// runs posted work shows it in the standard error box.
void ComPort::Impl::PostFailure(std::exception_ptr failure) {
  // Moved, not copied, so no reference stays behind on the dispatcher thread.
  ui_.Post([failure = std::move(failure)] { std::rethrow_exception(failure); });
}

void ComPort::Impl::NotifyCallbacks(int event) {
  std::vector<std::function<void(int)>> callbacks;
  {
    std::lock_guard lock(callbackMutex_);
    for (const auto& entry : callbacks_) callbacks.push_back(entry.second);
  }
  for (const auto& callback : callbacks) callback(event);
}

int ComPort::Impl::AddPortCallback(std::function<void(int event)> callback) {
  std::lock_guard lock(callbackMutex_);
  callbacks_.emplace_back(nextCallbackId_, std::move(callback));
  return nextCallbackId_++;
}

void ComPort::Impl::RemovePortCallback(int id) {
  std::lock_guard lock(callbackMutex_);
  std::erase_if(callbacks_, [id](const auto& entry) { return entry.first == id; });
}

void ComPort::Impl::AddLogEntry(int kind, int subKind, std::string_view text, int32_t value) {
  Need();
  std::lock_guard lock(logMutex_);
  if (!logging_) return;
  if (log_.size() == kDispatchLogLimit) log_.pop_front();
  log_.push_back({kind, subKind, std::string(text), value});
}

// ---- ComPort -----------------------------------------------------------------------------

ComPort::ComPort(UiLoop& ui, const Clock& clock) : impl_(std::make_unique<Impl>(ui, clock)) {}
ComPort::~ComPort() = default;

void ComPort::SetComNumber(uint16_t number) { impl_->comNumber_ = number; }
uint16_t ComPort::ComNumber() const { return impl_->comNumber_; }
void ComPort::SetBaud(int32_t baud) { impl_->settings_.baud = baud; }
int32_t ComPort::Baud() const { return impl_->settings_.baud; }
void ComPort::SetDataBits(uint16_t bits) { impl_->settings_.dataBits = bits; }
uint16_t ComPort::DataBits() const { return impl_->settings_.dataBits; }
void ComPort::SetStopBits(uint16_t bits) { impl_->settings_.stopBits = bits; }
uint16_t ComPort::StopBits() const { return impl_->settings_.stopBits; }
void ComPort::SetParity(Parity parity) { impl_->settings_.parity = parity; }
Parity ComPort::GetParity() const { return impl_->settings_.parity; }

void ComPort::SetOpen(bool open) {
  if (open) {
    impl_->Open();
  } else {
    impl_->Close(true);
  }
}
bool ComPort::Open() const { return impl_->IsOpen(); }

void ComPort::SetHWFlowOptions(HwFlowOptions options) {
  impl_->hw_ = options;
  impl_->ApplyFlowControl();
}
HwFlowOptions ComPort::HWFlowOptions() const { return impl_->hw_; }
void ComPort::SetSWFlowOptions(SwFlowOption option) {
  impl_->sw_ = option;
  impl_->ApplyFlowControl();
}
SwFlowOption ComPort::SWFlowOptions() const { return impl_->sw_; }

uint8_t ComPort::ReadChar() { return impl_->Read(Consumer::Ui); }
size_t ComPort::CharsWaitingForUi() const { return impl_->Need().Waiting(Consumer::Ui); }
size_t ComPort::ReadRun(uint8_t* out, size_t max, std::span<const uint8_t> ends) {
  const size_t taken = impl_->Need().TakeRun(Consumer::Ui, out, max, ends);
  if (taken == 0 && max > 0) throw ECommException(err::kBufferIsEmpty);
  return taken;
}

void ComPort::SendText(std::string_view text) { SendBlock(text.data(), text.size()); }
void ComPort::SendChar(uint8_t c) { impl_->SendChar(c); }
void ComPort::SendBlock(const void* data, size_t length) {
  impl_->SendBlock(static_cast<const uint8_t*>(data), length);
}
void ComPort::DiscardInput() { impl_->Need().Discard(Consumer::Ui); }
uint32_t ComPort::OutputQueued() const { return impl_->OutputQueued(); }

void ComPort::SetOnTriggerAvail(std::function<void(uint16_t count)> handler) {
  impl_->onTriggerAvail_ = std::move(handler);
}

EnginePort& ComPort::Engine() { return *impl_; }

void ComPort::SetDevicePathResolver(std::function<std::string(uint16_t)> resolver) {
  impl_->resolver_ = std::move(resolver);
}
std::string ComPort::DevicePath() const { return impl_->DevicePath(); }

void ComPort::SetOnPortLost(std::function<void(int code)> handler) {
  impl_->onPortLost_ = std::move(handler);
}
uint64_t ComPort::CharsLostForUi() const { return impl_->Need().LostForUi(); }

void ComPort::SetDispatchLogging(bool on) {
  std::lock_guard lock(impl_->logMutex_);
  impl_->logging_ = on;
}
std::vector<DispatchLogEntry> ComPort::DispatchLog() const {
  std::lock_guard lock(impl_->logMutex_);
  return {impl_->log_.begin(), impl_->log_.end()};
}

void ComPort::ClockMoved() { impl_->Need().ClockMoved(); }

}  // namespace qv
