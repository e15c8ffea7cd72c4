#pragma once
// A sway compositor of the test's own, headless, and the wev program as the window that
// receives the typed keys.
//
//   HeadlessSway::Start(reason)   starts sway with no outputs or input devices in a fresh
//                                 runtime folder and points WAYLAND_DISPLAY and XDG_RUNTIME_DIR
//                                 at it; null with `reason` set where sway cannot run (not
//                                 installed, or it refused to start)
//   StartWev()                    opens wev's window and waits until it has the keyboard focus
//   Typed(count, timeout)         the UTF-8 text of the key presses wev has reported, once
//                                 `count` characters came (or the timeout passed)
//
// sway refuses to run as root: as root the fixture runs it as the user "nobody" (65534) in a
// runtime folder given to that user. The environment is put back when the fixture ends.
// Thread: one thread.
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "ToolProcess.h"
#include "support/TempDir.h"

namespace qv::test {

class HeadlessSway {
 public:
  static std::unique_ptr<HeadlessSway> Start(std::string& reason);
  ~HeadlessSway();
  HeadlessSway(const HeadlessSway&) = delete;
  HeadlessSway& operator=(const HeadlessSway&) = delete;

  bool StartWev(std::string& reason);
  std::string Typed(size_t count, std::chrono::milliseconds timeout);

 private:
  HeadlessSway() = default;

  TempDir dir_;
  pid_t sway_ = -1;
  std::optional<std::string> oldWayland_, oldRuntime_, oldDisplay_;
  std::unique_ptr<ToolProcess> wev_;
  std::string typed_;
};

}  // namespace qv::test
