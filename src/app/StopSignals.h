#pragma once
// The desktop session's request to end the program (SIGTERM, SIGHUP, SIGINT; on Windows the
// session's end and the console's Ctrl+C or closing) arrives as a call on the UI thread, so it
// takes the same way out as any other close of the main window.
//
//   HoldStopSignals()     the first call of main: the signals wait (blocked) until the
//                         handlers exist, so a stop request right after start is not lost
//                         and never kills the program halfway through its start
//   StopSignals(onStop)   installs the handlers, then lets waiting signals in; onStop runs
//                         on the UI thread per signal
//   ~StopSignals()        restores the default handlers
//
// The handler only writes one byte to a pipe (all a signal handler may safely do); a socket
// notifier on the UI thread reads it. On Windows the session's request arrives on the UI thread
// already, and the console's is queued to it. One instance per process. Thread: UI thread.
#include <QObject>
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
  std::unique_ptr<QObject> listener_;  // the platform's: the pipe's notifier, or a receiver
};

}  // namespace qv::app
