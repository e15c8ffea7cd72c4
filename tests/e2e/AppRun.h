#pragma once
// One run of the real program with a throw-away configuration and a simulated line.
//
//   AppConfig                 the INI values a test chooses (the rest are the defaults below)
//   AppRun(config)            copies quorvane into a temp folder with quorvane.INI beside it,
//                             starts qv-linesim (end A is the program's COM1, end B the
//                             terminal's), starts the program offscreen with its own
//                             XDG_RUNTIME_DIR, and waits until it holds the port
//   Terminal(args)            runs qv-termsim on end B at the configured speed; returns it
//                             finished (exit status, output, errors)
//   DataFile()                the data file's bytes once they stop changing
//   CableReport()             what qv-linesim carried, after Stop()
//   Dir()                     the temp folder: bin/, data.txt, upload/, download/
//   Unplug() / Replug()       end A's pty pair and link go away, as an unplugged adapter's
//                             device does / a new pair comes under the same link name; end B,
//                             the terminal's, stays (qv-linesim's SIGUSR2)
//   WaitUntilPortHeld()       waits until the program holds end A (again)
//   StatusCount(text)         how many of the status lines written so far hold `text`
//   AwaitStatus(text, n, limit)   waits until n status lines hold `text`; false at the limit
//   StatusLog()               the status lines the program wrote to standard error, after Stop()
//   Kill()                    SIGKILL to the program, as a crash or a power cut would end it
//   Restart()                 starts the program again in the same folder, after Kill()
//
// The program reads its INI beside its own executable, so each run has its own copy of it.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LineEnds.h"
#include "ToolProcess.h"
#include "support/TempDir.h"

namespace qv::test {

struct AppConfig {
  std::string mode = "KR418";
  int baud = 115200;
  std::vector<std::string> linesimArgs;            // noise, latency
  std::map<std::string, int> codes;                // e.g. {"Character1", 59}; others stay -1
  std::map<std::string, std::string> uploadFiles;  // name -> bytes, in the upload folder
  int intercar = 0;
  bool mapLinkName = false;  // the device map names end A's link, not the pty it points at
  std::string iniTail;       // lines added at the end of the INI (sections of a test's own)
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
  std::string DataFile(std::chrono::milliseconds settle = std::chrono::milliseconds(300));
  std::string Stop();  // ends the program and the cable; returns the cable's report
  void Unplug();
  void Replug();
  void WaitUntilPortHeld();  // until the program holds end A (again)
  void Kill();
  void Restart();
  size_t StatusCount(const std::string& text) const;
  bool AwaitStatus(const std::string& text, size_t count, std::chrono::milliseconds limit);
  const std::string& StatusLog() const { return statusLog_; }
  const std::filesystem::path& Dir() const { return dir_.Path(); }

 private:
  void WriteIni(const AppConfig& config, const std::string& comPath);
  std::string StopCable();                                // the cable's report
  std::string PlugSignal(const std::string& linePrefix);  // SIGUSR2; the cable's answer

  TempDir dir_;
  int baud_;
  std::vector<std::string> cableArgs_;
  RunningCable cable_;
  std::string statusLog_;
  std::unique_ptr<ToolProcess> app_;
};

// Whether DISPLAY names an X server for the typing tests to use.
bool HaveDisplay();

}  // namespace qv::test
