// The end of the program on Windows: the session's end (logoff, shutdown) reaches a Qt program as
// its commit-data request (WM_QUERYENDSESSION), and a console, when the program has one, sends
// Ctrl+C, Ctrl+Break or its closing through the console handler, on a thread of the system's.
// Both end up as the one call of onStop on the UI thread, as the POSIX signals do on Linux.
#include "app/StopSignals.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QSessionManager>
#include <atomic>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace qv::app {

namespace {

// Set and cleared on the UI thread; the console handler's thread only reads `listener`.
std::atomic<QObject*> listener{nullptr};
std::function<void()> stopCall;  // UI thread only

BOOL WINAPI OnConsoleEvent(DWORD /*type*/) {
  QObject* target = listener.load();
  if (target == nullptr) return FALSE;
  QMetaObject::invokeMethod(
      target,
      [] {
        if (stopCall) stopCall();
      },
      Qt::QueuedConnection);
  return TRUE;
}

}  // namespace

// Nothing to hold: Windows has no default handler that would end the program halfway through
// its start; a console event before StopSignals exists takes the default way out.
void HoldStopSignals() {}

StopSignals::StopSignals(std::function<void()> onStop)
    : onStop_(std::move(onStop)), listener_(std::make_unique<QObject>()) {
  stopCall = onStop_;
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // Closing saves everything there is to save (the port is closed on the way), so the
    // session is never asked to wait for us.
    QObject::connect(gui, &QGuiApplication::commitDataRequest, listener_.get(),
                     [](QSessionManager&) {
                       if (stopCall) stopCall();
                     });
  }
  listener.store(listener_.get());
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

StopSignals::~StopSignals() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  listener.store(nullptr);
  stopCall = nullptr;
}

}  // namespace qv::app
