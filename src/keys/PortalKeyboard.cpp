#include "keys/PortalKeyboard.h"

#include <memory>
#include <utility>

#include "common/ErrorCodes.h"
#include "keys/PortalBus.h"
#include "keys/RestoreToken.h"
#include "keys/VirtualKeymap.h"

namespace qv {
namespace {

// The portal's device types and persist modes.
constexpr uint32_t kDeviceKeyboard = 1;
constexpr uint32_t kPersistUntilRevoked = 2;
// Restore tokens came with version 2 of the interface; older portals get no such options.
constexpr uint32_t kFirstVersionWithTokens = 2;
// A session, its own requests aside, answers at once; only the start waits for a person.
constexpr auto kSetupWait = std::chrono::seconds(10);
constexpr auto kApprovalWait = std::chrono::minutes(2);

constexpr uint32_t kKeyReleased = 0;
constexpr uint32_t kKeyPressed = 1;

// The session ends in one of two ways: the user stops it from the desktop (or the portal
// refuses a key), which stays so, since opening a new one would ask the user again; or the bus
// goes away with the portal behind it, which is a loss: a new session may work once the
// desktop is back.
class PortalKeyboardApi final : public KeyboardApi {
 public:
  PortalKeyboardApi(std::unique_ptr<PortalBus> bus, std::string session)
      : bus_(std::move(bus)), session_(std::move(session)) {}
  ~PortalKeyboardApi() override {
    if (state_ == State::kBusLost) return;
    std::string ignored;
    bus_->Call(session_, kPortalSession, "Close", {}, ignored);
  }
  PortalKeyboardApi(const PortalKeyboardApi&) = delete;
  PortalKeyboardApi& operator=(const PortalKeyboardApi&) = delete;

  void KeyEvent(uint8_t vk, uint8_t /*scan*/, uint32_t flags) override {
    if (state_ != State::kOpen || !keymap_.Handle(vk)) return;
    const uint32_t state = (flags & kKeyEventKeyUp) != 0 ? kKeyReleased : kKeyPressed;
    std::string error;
    const bool sent = bus_->Call(
        kPortalPath, kRemoteDesktop, "NotifyKeyboardKeysym",
        {ObjectPath{session_}, PortalDict{}, static_cast<int32_t>(keymap_.Keysym(vk)), state},
        error);
    Check(sent);
  }
  std::string Ready() override {
    if (state_ == State::kOpen) Check(true);
    return Failure();
  }
  bool Lost() const override { return state_ == State::kBusLost; }
  uint32_t MapVirtualKey(uint32_t vk) override {
    return vk < 256 && keymap_.Handle(static_cast<uint8_t>(vk)) ? vk + 8 : 0;
  }
  int16_t VkKeyScan(char c) override { return keymap_.KeyFor(static_cast<uint8_t>(c)); }
  bool TypesByCode() const override { return false; }
  std::string_view Name() const override {
    return "portale XDG (org.freedesktop.portal.RemoteDesktop)";
  }
  PortalBus& Bus() { return *bus_; }
  std::string Failure() const override {
    switch (state_) {
      case State::kOpen:
        break;
      case State::kClosed:
        return ErrorMessage(err::kKeyboardPortalClosed);
      case State::kBusLost:
        return ErrorMessage(err::kKeyboardPortalBusLost);
    }
    return {};
  }

 private:
  enum class State { kOpen, kClosed, kBusLost };

  // What has become of the session, after a call that went through (`sent`) or not.
  void Check(bool sent) {
    if (bus_->Disconnected()) {
      state_ = State::kBusLost;
    } else if (!sent || bus_->Closed(session_)) {
      state_ = State::kClosed;
    }
  }

  std::unique_ptr<PortalBus> bus_;
  std::string session_;
  // Its key numbering and keysyms only: the keys go out as keysyms, no keymap is uploaded.
  VirtualKeymap keymap_;
  State state_ = State::kOpen;
};

SystemKeyboard Failed(int code, const std::string& detail = {}) {
  return {nullptr, ErrorMessage(code) + detail, code};
}

// Why a request did not give what the keyboard needs, for the status log.
SystemKeyboard RequestFailure(const PortalResponse& response, const char* step) {
  switch (response.outcome) {
    case PortalResponse::Outcome::kRefused:
      return Failed(err::kKeyboardPortalRefused);
    case PortalResponse::Outcome::kNoAnswer:
      return Failed(err::kKeyboardPortalNoAnswer);
    case PortalResponse::Outcome::kEnded:
      return Failed(err::kKeyboardPortalFailed, std::string(" (") + step + ")");
    case PortalResponse::Outcome::kFailed:
    case PortalResponse::Outcome::kDone:
      break;
  }
  return Failed(err::kKeyboardPortalFailed, std::string(" (") + step + ": " + response.error + ")");
}

}  // namespace

PortalKeyboardOptions DefaultPortalKeyboardOptions(std::string_view configKey) {
  return {RestoreTokenPath(configKey), kApprovalWait};
}

SystemKeyboard OpenPortalKeyboard(const PortalKeyboardOptions& options) {
  std::string why;
  std::unique_ptr<PortalBus> bus = PortalBus::Connect(why);
  const std::optional<PortalDict> properties =
      bus ? bus->Properties(kRemoteDesktop, why) : std::nullopt;
  if (!properties) return Failed(err::kKeyboardNoPortal);
  if ((DictNumber(*properties, "AvailableDeviceTypes").value_or(0) & kDeviceKeyboard) == 0) {
    return Failed(err::kKeyboardPortalNoKeyboard);
  }
  const bool tokens = DictNumber(*properties, "version").value_or(1) >= kFirstVersionWithTokens;

  PortalResponse created = bus->Request(
      "CreateSession", {PortalDict{{"session_handle_token", std::string("quorvane")}}}, kSetupWait);
  const std::optional<std::string> session = DictString(created.results, "session_handle");
  if (created.outcome == PortalResponse::Outcome::kDone && !session) {
    created.outcome = PortalResponse::Outcome::kEnded;
  }
  if (created.outcome != PortalResponse::Outcome::kDone) {
    return RequestFailure(created, "CreateSession");
  }
  bus->WatchSession(*session);
  // From here on the session is ours: it is closed on every way out, the good one included
  // (by the keyboard, when it ends).
  auto keyboard = std::make_unique<PortalKeyboardApi>(std::move(bus), *session);
  PortalBus& sessionBus = keyboard->Bus();

  PortalDict devices{{"types", kDeviceKeyboard}};
  if (tokens) {
    devices["persist_mode"] = kPersistUntilRevoked;
    if (const std::string token = ReadRestoreToken(options.tokenPath); !token.empty()) {
      devices["restore_token"] = token;
    }
  }
  const PortalResponse selected =
      sessionBus.Request("SelectDevices", {ObjectPath{*session}, devices}, kSetupWait);
  if (selected.outcome != PortalResponse::Outcome::kDone) {
    return RequestFailure(selected, "SelectDevices");
  }
  const PortalResponse started = sessionBus.Request(
      "Start", {ObjectPath{*session}, std::string(), PortalDict{}}, options.approvalWait);
  if (started.outcome != PortalResponse::Outcome::kDone) {
    return RequestFailure(started, "Start");
  }
  if ((DictNumber(started.results, "devices").value_or(0) & kDeviceKeyboard) == 0) {
    return Failed(err::kKeyboardPortalNoKeyboard);
  }
  if (const auto token = DictString(started.results, "restore_token")) {
    SaveRestoreToken(options.tokenPath, *token);
  }
  return {std::move(keyboard), {}};
}

}  // namespace qv
