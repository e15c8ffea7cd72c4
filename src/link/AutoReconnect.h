#pragma once
// Reopens the port by itself when its device comes back after an unplug, or appears after a
// connection found it missing, so that an unattended machine needs nobody to press "Connetti".
//
//   AutoReconnect(port, settings, ui, loop, clock, reopen)
//   Watch()            starts waiting for the port's device (the path the device map gives),
//                      with a status line; nothing when already waiting
//   WatchIfMissing()   after a failed open: the same when the device is not there; else
//                      nothing will open it by itself, and a status line says to use Connetti
//   Stop()             ends the wait without a line: "Connetti", "Disconnetti", a settings
//                      change and the program's end
//   Watching()
//
// When the device has been back for one second, `reopen` runs: the connection set-up with the
// same settings, which raises on a refused open. A refused reopen (permissions not set yet) is
// tried again after 1, 2, 4, then every 5 seconds; it is logged when its reason changes, never
// shown in a message box. A reopen that worked logs how long the device was away.
// Thread: UI thread only. The device watch runs a thread of its own and posts its news here.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace qv {

struct AppSettings;
class UiServices;
class UiLoop;
class Clock;
class ComPort;
class DeviceWatch;

class AutoReconnect {
 public:
  AutoReconnect(ComPort& port, const AppSettings& settings, UiServices& ui, UiLoop& loop,
                const Clock& clock, std::function<void()> reopen);
  ~AutoReconnect();
  AutoReconnect(const AutoReconnect&) = delete;
  AutoReconnect& operator=(const AutoReconnect&) = delete;

  void Watch();
  void WatchIfMissing();
  void Stop();
  bool Watching() const { return watch_ != nullptr; }

 private:
  void OnDeviceReady();
  std::string PortName() const;

  ComPort& port_;
  const AppSettings& settings_;
  UiServices& ui_;
  UiLoop& loop_;
  const Clock& clock_;
  std::function<void()> reopen_;

  std::unique_ptr<DeviceWatch> watch_;
  // Alive while this wait lasts; news posted by an earlier wait finds it gone and is dropped.
  std::shared_ptr<char> waitToken_;
  int64_t lostAtMs_ = 0;
  std::chrono::milliseconds backoff_{0};
  std::string lastFailure_;
};

}  // namespace qv
