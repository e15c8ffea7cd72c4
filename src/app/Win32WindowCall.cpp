// The call to the running window on Windows: a named auto-reset event. The first instance owns
// it and waits on it through a notifier on the UI thread; a second start sets it and leaves.
// The event lives in the session's namespace, as the mutex does, so another user's Quorvane
// is never called.
#include "app/WindowCall.h"

#include <QWinEventNotifier>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace qv::app {

namespace {

// The notifier owns the event's handle for the listener's life.
class EventChannel final : public QWinEventNotifier {
 public:
  explicit EventChannel(::HANDLE event) : QWinEventNotifier(event), event_(event) {}
  ~EventChannel() override {
    setEnabled(false);
    CloseHandle(event_);
  }

 private:
  ::HANDLE event_;
};

std::wstring WideName(const std::string& path) { return QString::fromStdString(path).toStdWString(); }

}  // namespace

std::string WindowCallPath(const std::string& lockPath) {
  return lockPath.empty() ? std::string() : "Quorvane Window";
}

WindowCallListener::WindowCallListener(const std::string& path, std::function<void()> show)
    : show_(std::move(show)) {
  if (path.empty()) return;
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, WideName(path).c_str());
  if (event == nullptr) return;
  auto channel = std::make_unique<EventChannel>(event);
  QObject::connect(channel.get(), &QWinEventNotifier::activated, channel.get(),
                   [this] { show_(); });
  channel_ = std::move(channel);
}

WindowCallListener::~WindowCallListener() = default;

bool CallRunningWindow(const std::string& path) {
  if (path.empty()) return false;
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, WideName(path).c_str());
  if (event == nullptr) return false;
  // Windows gives the foreground only to the process the user last worked with: pass that
  // right on to the running instance, so its window does come to the front.
  AllowSetForegroundWindow(ASFW_ANY);
  const bool called = SetEvent(event) != 0;
  CloseHandle(event);
  return called;
}

}  // namespace qv::app
