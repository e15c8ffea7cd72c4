// The call to the running window on Windows: two named auto-reset events, one per request. The
// first instance owns them and waits on them through notifiers on the UI thread; a later start
// sets one and leaves. The events live in the session's namespace, as the mutex does, so
// another user's Quorvane is never called.
#include "app/WindowCall.h"

#include <QWinEventNotifier>
#include <algorithm>
#include <string_view>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace qv::app {

namespace {

// The show event's name; the end request's event is "Quorvane Quit" with the same key after
// it, which the installer sets through "quorvane.exe --quit".
constexpr std::string_view kShowEventName = "Quorvane Window";
constexpr std::string_view kQuitEventName = "Quorvane Quit";
constexpr std::string_view kMutexName = "Quorvane Mutex";

// The notifier owns the event's handle for the listener's life.
class EventChannel final : public QWinEventNotifier {
 public:
  EventChannel(::HANDLE event, QObject* parent) : QWinEventNotifier(event, parent), event_(event) {}
  ~EventChannel() override {
    setEnabled(false);
    CloseHandle(event_);
  }

 private:
  ::HANDLE event_;
};

std::wstring EventName(const std::string& path, WindowRequest request) {
  const std::string key = path.substr(std::min(path.size(), kShowEventName.size()));
  const std::string name =
      request == WindowRequest::kQuit ? std::string(kQuitEventName) + key : path;
  return QString::fromStdString(name).toStdWString();
}

}  // namespace

std::string WindowCallPath(const std::string& lockPath) {
  if (lockPath.empty()) return {};
  // "[Global\]Quorvane Mutex <key>": the key of the lock's INI names the events too (in the
  // caller's session, where its window is).
  const size_t at = lockPath.find(kMutexName);
  const std::string key =
      at == std::string::npos ? std::string() : lockPath.substr(at + kMutexName.size());
  return std::string(kShowEventName) + key;
}

WindowCallListener::WindowCallListener(const std::string& path,
                                       std::function<void(WindowRequest)> on)
    : on_(std::move(on)) {
  if (path.empty()) return;
  // Both events or none: a copy that can be shown but not ended would keep an installer waiting.
  auto channel = std::make_unique<QObject>();
  for (const WindowRequest request : {WindowRequest::kShow, WindowRequest::kQuit}) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, EventName(path, request).c_str());
    if (event == nullptr) return;
    auto* notifier = new EventChannel(event, channel.get());
    QObject::connect(notifier, &QWinEventNotifier::activated, notifier,
                     [this, request] { on_(request); });
  }
  channel_ = std::move(channel);
}

WindowCallListener::~WindowCallListener() = default;

bool CallRunningWindow(const std::string& path, WindowRequest request) {
  if (path.empty()) return false;
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, EventName(path, request).c_str());
  if (event == nullptr) return false;
  // Windows gives the foreground only to the process the user last worked with: pass that
  // right on to the running instance, so its window does come to the front.
  if (request == WindowRequest::kShow) AllowSetForegroundWindow(ASFW_ANY);
  const bool called = SetEvent(event) != 0;
  CloseHandle(event);
  return called;
}

}  // namespace qv::app
