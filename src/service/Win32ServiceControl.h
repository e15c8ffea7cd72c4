#pragma once
// The service's side of its talk with the Windows service manager: the control handler and the
// state reports (SetServiceStatus), kept in the order the manager expects.
//
//   Win32ServiceControl(name)  registers the control handler of service `name` and reports
//                              START_PENDING; Error() says whether that worked
//   Error()                    0, or our code for why the handler could not be registered (the
//                              process then has nobody to report to)
//   OnStop(fn)                 what a stop or shutdown request does, after STOP_PENDING has
//                              been reported; runs at once when such a request came earlier;
//                              OnStop({}) returns once no call of the old fn is under way
//   Running()                  reports RUNNING (stop and shutdown accepted), unless a stop is
//                              already under way: a late "ready" never hides a stop request
//   Alive()                    a pending state's progress: the next checkpoint, so the manager
//                              sees a slow start or stop advance instead of giving up on it
//   Stopped(exitStatus)        reports STOPPED, the last report: 0 is a clean end, any other
//                              status a service-specific error with that number
//
// Windows builds only. Thread: the control handler runs on the dispatcher's thread (the one
// in StartServiceCtrlDispatcherW), the rest on the service's own; one mutex, in the private
// state, orders every report and every call of the stop function.
#include <functional>
#include <memory>
#include <string>

namespace qv::service {

class Win32ServiceControl {
 public:
  explicit Win32ServiceControl(const std::wstring& name);
  ~Win32ServiceControl();
  Win32ServiceControl(const Win32ServiceControl&) = delete;
  Win32ServiceControl& operator=(const Win32ServiceControl&) = delete;

  int Error() const;
  void OnStop(std::function<void()> stop);
  void Running();
  void Alive();
  void Stopped(int exitStatus);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace qv::service
