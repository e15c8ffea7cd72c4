#pragma once
// The service run by hand in a console: Ctrl+C, Ctrl+Break, the console's closing, the logoff
// and the shutdown each ask the line to stop, as the service manager's stop does.
//
//   Win32ConsoleStop(stop)  installs the console handler; `stop` runs on the system's handler
//                           thread, at most once
//   Finished()              the line has stopped and its port is closed: a handler waiting
//                           for that returns (Windows ends the process when the handler of a
//                           closing console returns, so it waits, up to kFinishWaitMs)
//   ~Win32ConsoleStop()     removes the handler, after Finished()
//
// One instance per process. Windows builds only. Thread: constructed, finished and destroyed
// on the thread that serves the line; the handler's state is guarded in the .cpp.
#include <functional>

namespace qv::service {

class Win32ConsoleStop {
 public:
  static constexpr unsigned kFinishWaitMs = 10000;

  explicit Win32ConsoleStop(std::function<void()> stop);
  ~Win32ConsoleStop();
  Win32ConsoleStop(const Win32ConsoleStop&) = delete;
  Win32ConsoleStop& operator=(const Win32ConsoleStop&) = delete;

  void Finished();
};

}  // namespace qv::service
