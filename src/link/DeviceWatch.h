#pragma once
// Waits, on a thread of its own, for a serial device to be there again after it went away.
//
//   DeviceWatch(path, settle, onReady)   starts watching `path` (a link such as a
//                                        /dev/serial/by-id name is followed); onReady() runs on
//                                        the watch thread once the path has been there for
//                                        `settle`, which gives udev the time to set the
//                                        device's owner and mode
//   RetryIn(delay)                       after a reopen that failed: onReady() again once
//                                        `delay` has passed and the path is there (at once if
//                                        it still is, else after it came back and settled)
//   EventSource()                        "udev", "inotify" or "" (the once-a-second look only)
//   ~DeviceWatch()                       stops the thread and waits for it: onReady never runs
//                                        after the destructor returned
//
// Between two onReady calls there is always a RetryIn: a watch reports once, then rests.
// Events come from DeviceEvents (udev or inotify, DeviceWait.h); besides, the path is looked at
// once a second, which catches what no event announces (a link whose target appears later) for one
// stat() a second. Nothing here polls faster than that. Thread: construct, RetryIn and destroy on
// one thread (the UI thread). onReady runs on the watch thread and must only hand the news over
// (UiLoop::Post); it must not destroy the watch.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "link/DeviceWait.h"

namespace qv {

class DeviceWatch {
 public:
  DeviceWatch(std::string path, std::chrono::milliseconds settle, std::function<void()> onReady);
  ~DeviceWatch();
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;

  void RetryIn(std::chrono::milliseconds delay);
  const char* EventSource() const;

 private:
  using Time = std::chrono::steady_clock::time_point;
  enum class State {
    kAbsent,    // waiting for the path to appear
    kSettling,  // there since a moment; reported at `due_` if still there
    kReported,  // onReady ran; resting until RetryIn
    kDelayed,   // RetryIn asked to report at `due_`
  };

  void Run();
  void Step(Time now, bool present);
  int PollTimeoutMs(Time now) const;
  void Wake();

  const std::string path_;
  const std::chrono::milliseconds settle_;
  const std::function<void()> onReady_;
  DeviceWait wait_;  // RetryIn and the destructor wake it

  // Watch thread only.
  State state_ = State::kAbsent;
  Time due_{};

  // Guarded by mutex_: what the owner asked for, picked up by the watch thread.
  std::mutex mutex_;
  bool stop_ = false;
  std::optional<std::chrono::milliseconds> retry_;

  std::thread thread_;  // last: starts once everything above is set
};

}  // namespace qv
