#pragma once
// SIGTERM (systemd's stop), SIGINT (Ctrl+C) and SIGHUP (the terminal it was started from
// closed) turned into a clean stop.
//
//   PosixStopSignals(onStop)   blocks these signals in the calling thread, which every thread
//                              made afterwards inherits, and waits for them on a thread of its
//                              own; onStop runs there, once per signal
//   ~PosixStopSignals()        ends that thread
//
// Thread: construct it on the main thread before any other thread exists; onStop runs on the
// signal thread, so it must be callable from any thread (ServiceRunner::Stop is).
#include <atomic>
#include <functional>
#include <thread>

namespace qv::service {

class PosixStopSignals {
 public:
  explicit PosixStopSignals(std::function<void()> onStop);
  ~PosixStopSignals();

 private:
  // Neither copied nor moved (the atomic sees to it): the waiter thread holds `this`.
  std::atomic<bool> ending_ = false;  // set before the waiter is woken for the last time
  std::thread waiter_;
};

}  // namespace qv::service
