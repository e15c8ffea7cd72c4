// quorvane-service.exe: the KR418 line as a Windows service. Started by the service manager it
// goes through StartServiceCtrlDispatcherW and reports its states there; started by hand (with
// --console, or when the dispatcher says no service manager started it) it serves the line in
// the console until Ctrl+C. Either way its status lines are appended to the log beside its INI.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <atomic>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/BuildInfo.h"
#include "common/Cp1252.h"
#include "common/ErrorCodes.h"
#include "common/Win32Errors.h"
#include "common/Win32Paths.h"
#include "service/LogOnlyUi.h"
#include "service/ServiceRunner.h"
#include "service/Win32ConsoleStop.h"
#include "service/Win32LogFile.h"
#include "service/Win32ServiceControl.h"
#include "service/Win32ServiceFolder.h"

namespace qv::service {

namespace {

constexpr const char* kUsage =
    "Usage: quorvane-service [--config PATH] [--console] [--version] [--help]\n";
constexpr const char* kHelp =
    "Serves the KR418 terminal on the serial port of its INI file, with no window, as a Windows\n"
    "service (installed by quorvane-setup.exe's \"Servizio di raccolta\" component).\n"
    "  --config PATH  the INI file (default %ProgramData%\\Quorvane\\quorvane.INI)\n"
    "  --console      serve in this console until Ctrl+C instead of as a service\n"
    "Status lines are appended to the log beside the INI (quorvane-service.log).\n";

struct Options {
  std::optional<std::string> configPath;
  bool console = false;
};

// The arguments as UTF-8, from the wide command line (main's own are in the ANSI code page).
std::vector<std::string> Arguments() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide != nullptr && i < count; ++i) args.push_back(os::Utf8FromWide(wide[i]));
  LocalFree(wide);
  return args;
}

// The INI's full path: the service manager starts a service in the system folder, so a
// relative name given by hand is resolved here, against the folder it was given in.
int AbsolutePath(const std::string& path, std::string& absolute) {
  std::wstring wide;
  if (const int code = os::WidePath(path, wide)) return code;
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (size == 0 || length == 0 || length >= size) return LastWin32ErrorCode();
  full.resize(length);
  absolute = os::Utf8FromWide(full);
  return 0;
}

int ConfigPath(const Options& options, std::string& path) {
  if (options.configPath) return AbsolutePath(*options.configPath, path);
  std::string folder;
  if (const int code = ServiceFolder(folder)) return code;
  path = folder + "\\" + std::string(kServiceIniName);
  return 0;
}

// Serves the line until a stop: for the service manager when `control` is given, else in the
// console, whose Ctrl+C stops it and which also shows the status lines. Returns the exit status.
int Serve(const Options& options, Win32ServiceControl* control) {
  std::ostream* console = control ? nullptr : &std::cerr;
  std::string configPath;
  if (const int code = ConfigPath(options, configPath)) {
    if (console) *console << "quorvane-service: no INI file: " << ErrorMessage(code) << "\n";
    return kFailedStart;
  }
  Win32LogFile log;
  const std::string logPath = LogPathFor(configPath);
  if (const int code = log.Open(logPath, console)) {
    if (console) *console << "quorvane-service: " << logPath << ": " << ErrorMessage(code) << "\n";
    return kFailedStart;
  }
  // The service's own lines, before and after the runner's, in the same form as those.
  LogOnlyUi ownLines(log.Stream());
  ownLines.LogStatus(" Servizio Quorvane avviato, configurazione " + Utf8ToCp1252(configPath));
  ServiceSetup setup;
  setup.configPath = configPath;
  setup.log = &log.Stream();
  setup.ready = [control] {
    if (control) control->Running();
  };
  setup.alive = [control] {
    if (control) control->Alive();
  };
  int exitStatus = kServed;
  {
    ServiceRunner runner(std::move(setup));
    const auto stop = [&runner] { runner.Stop(); };
    std::optional<Win32ConsoleStop> consoleStop;
    if (control) {
      control->OnStop(stop);
    } else {
      consoleStop.emplace(stop);
    }
    exitStatus = runner.Run();
    if (control) control->OnStop({});
  }
  ownLines.LogStatus(" Servizio Quorvane fermato, stato di uscita " + std::to_string(exitStatus));
  return exitStatus;
}

// The service manager's entry has no context: what main found, written before the dispatcher
// starts and read by the service's thread; the exit status goes back the other way.
const Options* serviceOptions = nullptr;
std::atomic<int> serviceExit{kFailedStart};

void WINAPI ServiceMain(DWORD argc, LPWSTR* argv) {
  Win32ServiceControl control(argc > 0 ? argv[0] : L"");
  if (control.Error()) return;  // no handle: nothing can be reported to the manager
  const int exitStatus = Serve(*serviceOptions, &control);
  serviceExit = exitStatus;
  control.Stopped(exitStatus);
}

}  // namespace

}  // namespace qv::service

int main() {
  using namespace qv::service;
  Options options;
  const std::vector<std::string> args = Arguments();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--version" || arg == "-v") {
      std::cout << "quorvane-service " << qv::build::kFileVersion << "\n";
      return 0;
    }
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage << kHelp;
      return 0;
    }
    if (arg == "--console") {
      options.console = true;
    } else if (arg == "--service") {
      // The desktop program's option, with which quorvane.exe hands its command line over.
    } else if (arg == "--config" && i + 1 < args.size()) {
      options.configPath = args[++i];
    } else if (arg.starts_with("--config=")) {
      options.configPath = arg.substr(std::string_view("--config=").size());
    } else {
      std::cerr << "quorvane-service: unknown option '" << arg << "'\n" << kUsage;
      return 2;
    }
  }
  if (options.console) return Serve(options, nullptr);
  serviceOptions = &options;
  SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(L""), ServiceMain}, {nullptr, nullptr}};
  if (StartServiceCtrlDispatcherW(table)) return serviceExit;
  if (GetLastError() == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) return Serve(options, nullptr);
  std::cerr << "quorvane-service: " << qv::ErrorMessage(qv::LastWin32ErrorCode()) << "\n";
  return kFailedStart;
}
