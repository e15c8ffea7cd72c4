#pragma once
// One run of the real program with a throw-away configuration and a simulated line.
//
//   AppConfig                 the INI values a test chooses (the rest are the defaults below)
//   AppRun(config)            copies quorvane into a temp folder with quorvane.INI beside it,
//                             starts qv-linesim (end A is the program's COM1, end B the
//                             terminal's), starts the program offscreen with its own
//                             XDG_RUNTIME_DIR, and waits until it says its port is open;
//                             with config.service, quorvane-service --config <that INI> instead
//   Terminal(args)            runs qv-termsim on end B at the configured speed; returns it
//                             finished (exit status, output, errors)
//   DataFile()                the data file's bytes: every record answered "o" is in them
//   CableReport()             what qv-linesim carried, after Stop()
//   Dir()                     the temp folder: bin/, data.txt, upload/, download/
//   Unplug() / Replug()       end A's pty pair and link go away, as an unplugged adapter's
//                             device does / a new pair comes under the same link name; end B,
//                             the terminal's, stays (qv-linesim's SIGUSR2)
//   StatusCount(text)         how many of the status lines written so far hold `text`
//   AwaitStatus(text, n, limit)   waits until n status lines hold `text`; false at the limit
//   StatusLog()               the status lines the program wrote to standard error, after Stop()
//   Finish(limit)             waits for the program to end by itself; its exit status
//   ExitStatus()              the program's exit status, after Stop() or Finish()
//   Command()                 the program's command line, to start it again (a second start)
//   IniPath() / Pid()         the run's INI; the running program's process id
//   Kill()                    SIGKILL to the program, as a crash or a power cut would end it
//   Restart()                 starts the program again in the same folder, after Kill()
//
// The program reads its INI beside its own executable, or the one its "--config" names, so
// each run has its own copy of it.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/LineEnds.h"
#include "support/TempDir.h"
#include "support/ToolProcess.h"

namespace qv::test {

struct AppConfig {
  std::string mode = "KR418";
  int baud = 115200;
  std::vector<std::string> linesimArgs;            // noise, latency
  std::map<std::string, int> codes;                // e.g. {"Character1", 59}; others stay -1
  std::map<std::string, std::string> uploadFiles;  // name -> bytes, in the upload folder
  int intercar = 0;
  bool mapLinkName = false;  // the device map names end A's link, not the pty it points at
  bool service = false;      // quorvane-service serves the line, as its systemd unit starts it
  bool awaitPort = true;     // the constructor waits until the program says its port is open
  // Empty: quorvane.INI beside the program, found as usual. Else an INI of this name in the
  // run's folder, named with "--config" (one of several devices' copies).
  std::string iniName;
  // Empty: the run's own runtime folder, hence its own locks. Else this one, shared with other
  // runs, as one user's copies share theirs.
  std::filesystem::path runtimeDir;
  std::string iniTail;  // lines added at the end of the INI (sections of a test's own)
};

struct TerminalResult {
  int exit;
  std::string out;
  std::string err;
};

class AppRun {
 public:
  explicit AppRun(const AppConfig& config);
  ~AppRun();
  TerminalResult Terminal(std::vector<std::string> args);
  std::string DataFile() const;
  std::string Stop();  // ends the program and the cable; returns the cable's report
  int Finish(std::chrono::milliseconds limit);
  int ExitStatus() const { return exitStatus_; }
  void Unplug();
  void Replug();
  void Kill();
  void Restart();
  size_t StatusCount(const std::string& text) const;
  bool AwaitStatus(const std::string& text, size_t count, std::chrono::milliseconds limit);
  const std::string& StatusLog() const { return statusLog_; }
  const std::filesystem::path& Dir() const { return dir_.Path(); }
  const std::vector<std::string>& Command() const { return command_; }
  const std::filesystem::path& IniPath() const { return iniPath_; }
  int Pid() const { return app_->Pid(); }

 private:
  void WriteIni(const AppConfig& config, const std::string& comPath);
  std::string StopCable();                                // the cable's report
  std::string PlugSignal(const std::string& linePrefix);  // SIGUSR2; the cable's answer

  TempDir dir_;
  int baud_;
  std::vector<std::string> cableArgs_;
  std::filesystem::path iniPath_;
  std::vector<std::string> command_;
  RunningCable cable_;
  std::string statusLog_;
  int exitStatus_ = -1;
  std::unique_ptr<ToolProcess> app_;
};

// Whether DISPLAY names an X server for the typing tests to use.
bool HaveDisplay();

}  // namespace qv::test
