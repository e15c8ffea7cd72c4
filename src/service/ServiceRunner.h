#pragma once
// The KR418 line with no window, tray or display: the core of `quorvane --service`, of the
// systemd unit and of the Windows service. Records are stored and answered, the end of
// transmission starts the upload and the resume command, an unplugged device is waited for and
// reopened, exactly as in the desktop program; every status line goes to `log` with the same
// texts, and whatever would open a box becomes a status line (nobody is there to close it).
//
//   ServiceRunner(setup)   reads nothing yet
//   Run()                  takes the INI's instance lock, loads the INI, refuses a keyboard
//                          mode (kRefusedMode), opens the port and serves it on the calling
//                          thread until Stop(); returns the process exit status (kServed
//                          after a Stop). A port that is missing or refused at the start (held
//                          by another program) is waited for and tried again, as after an
//                          unplug: nobody is there to ask for a new attempt. Call it once.
//   Stop()                 asks Run() to close the port cleanly and return; any thread, any
//                          time, also before Run() has started
//
// Thread: Run() makes its calling thread the line's UI thread; Stop() from any thread.
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace qv::service {

// Exit statuses of Run(), which the unit and the service manager act on.
enum ServiceExit : int {
  kServed = 0,       // stopped on request
  kFailedStart = 1,  // no INI, an INI that cannot be read, or the same INI served elsewhere
  kRefusedMode = 2,  // a keyboard mode: there is no desktop to type into
};

struct ServiceSetup {
  std::string configPath;       // the INI's full path (the command line's, or the usual one)
  std::ostream* log = nullptr;  // status lines, one per line, flushed at once
  // Called once the port is open or is being waited for: the service is up.
  std::function<void()> ready;
  // Called from the line's own loop at least every `aliveEvery`: a stuck line stops calling it
  // (the systemd watchdog then restarts the service).
  std::function<void()> alive;
  std::chrono::milliseconds aliveEvery{std::chrono::seconds(5)};
};

class ServiceRunner {
 public:
  explicit ServiceRunner(ServiceSetup setup);
  ~ServiceRunner();
  ServiceRunner(const ServiceRunner&) = delete;
  ServiceRunner& operator=(const ServiceRunner&) = delete;

  int Run();
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qv::service
