#pragma once
// A sway compositor of the test's own, headless, and the wev program as the window that
// receives the typed keys.
//
//   HeadlessSway::Start(reason)   starts sway with no outputs or input devices in a fresh
//                                 runtime folder and points WAYLAND_DISPLAY and XDG_RUNTIME_DIR
//                                 at it; null with `reason` set where sway cannot run (not
//                                 installed, or it refused to start)
//   StartWev()                    opens wev's window and waits until it has the keyboard focus;
//                                 from then on a thread reads wev's reports as they come (a
//                                 wev blocked on a full pipe would stop reading its events,
//                                 and sway drops a client that falls that far behind)
//   Typed(count, timeout)         the UTF-8 text of the key presses wev has reported, once
//                                 `count` characters came (or the timeout passed)
//   Crash()                       kills sway outright (SIGKILL), as a compositor that crashes:
//                                 its clients, wev among them, lose their connection. What wev
//                                 reported is forgotten
//   Restart(reason)               starts sway again in the same runtime folder, under the same
//                                 socket name, and waits until it takes clients; false with
//                                 `reason` when it does not come back
//
// sway refuses to run as root: as root the fixture runs it as the user "nobody" (65534) in a
// runtime folder given to that user. The environment is put back when the fixture ends.
// Thread: one thread uses the fixture; its reader thread touches only wev_ and, under mutex_,
// typed_.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "support/TempDir.h"
#include "support/ToolProcess.h"

namespace qv::test {

class HeadlessSway {
 public:
  static std::unique_ptr<HeadlessSway> Start(std::string& reason);
  ~HeadlessSway();
  HeadlessSway(const HeadlessSway&) = delete;
  HeadlessSway& operator=(const HeadlessSway&) = delete;

  bool StartWev(std::string& reason);
  std::string Typed(size_t count, std::chrono::milliseconds timeout);
  void Crash();
  bool Restart(std::string& reason);

 private:
  HeadlessSway() = default;
  // Starts sway and waits until a socket of it takes clients; its name in `socket`.
  bool Launch(std::string& socket, std::string& reason);
  void StopWev();
  void ReadReports();

  TempDir dir_;
  bool root_ = false;
  std::string socket_;
  pid_t sway_ = -1;
  std::optional<std::string> oldWayland_, oldRuntime_, oldDisplay_;
  std::unique_ptr<ToolProcess> wev_;
  std::thread reader_;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string typed_;
};

}  // namespace qv::test
