#pragma once
// The desktop session's request to end the program (SIGTERM, SIGHUP, SIGINT) arrives as a
// call on the UI thread, so it takes the same way out as any other close of the main window.
//
//   HoldStopSignals()     the first call of main: the signals wait (blocked) until the
//                         handlers exist, so a stop request right after start is not lost
//                         and never kills the program halfway through its start
//   StopSignals(onStop)   installs the handlers, then lets waiting signals in; onStop runs
//                         on the UI thread per signal
//   ~StopSignals()        restores the default handlers
//
// The handler only writes one byte to a pipe (all a signal handler may safely do); a socket
// notifier on the UI thread reads it. One instance per process. Thread: UI thread.
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace qv::app {

void HoldStopSignals();

class StopSignals {
 public:
  explicit StopSignals(std::function<void()> onStop);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  std::function<void()> onStop_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace qv::app
