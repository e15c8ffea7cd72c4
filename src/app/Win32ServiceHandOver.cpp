// Windows has no exec: the service program beside this one is started with the same command
// line and --console, and waited for, and its exit status becomes this program's. It runs in
// the console of the prompt that started this program (which, built for the desktop, has none
// of its own), so its status lines show there and its Ctrl+C stops it cleanly; this program
// leaves Ctrl+C to it and only waits.
#include <windows.h>

#include <iostream>
#include <string>
#include <string_view>

#include "app/ServiceHandOver.h"
#include "common/ErrorCodes.h"
#include "common/OsFiles.h"
#include "common/Win32Errors.h"
#include "common/Win32Paths.h"

namespace qv::app {

namespace {

// The command line after the program's own name, as the C runtime splits it: a quoted name
// ends at its closing quote, an unquoted one at the first blank.
std::wstring_view ArgumentsOf(std::wstring_view commandLine) {
  size_t end = 0;
  if (!commandLine.empty() && commandLine.front() == L'"') {
    end = commandLine.find(L'"', 1);
    end = end == std::wstring_view::npos ? commandLine.size() : end + 1;
  } else {
    end = commandLine.find_first_of(L" \t");
    if (end == std::wstring_view::npos) end = commandLine.size();
  }
  return commandLine.substr(end);
}

bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

int Refused(const std::string& service, int code) {
  std::cerr << HandOverMessage(service, ErrorMessage(code)) << "\n";
  return 1;
}

}  // namespace

int HandOverToService(char** /*argv*/) {
  const std::string program = os::ExecutablePath();
  const std::string service =
      program.substr(0, os::LastSeparator(program) + 1) + "quorvane-service.exe";
  std::wstring path;
  if (const int code = os::WidePath(service, path); code != 0) return Refused(service, code);
  // --console: no need to ask the service manager first whether it started us.
  std::wstring commandLine =
      L"\"" + path + L"\" --console" + std::wstring(ArgumentsOf(GetCommandLineW()));
  AttachConsole(ATTACH_PARENT_PROCESS);
  SetConsoleCtrlHandler(nullptr, TRUE);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  // Streams redirected to a file or a pipe are handed on as they are; without any, the service
  // writes to the console it shares.
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  if (Usable(startup.hStdOutput) || Usable(startup.hStdError)) {
    startup.dwFlags = STARTF_USESTDHANDLES;
  }
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &started)) {
    return Refused(service, LastWin32ErrorCode());
  }
  CloseHandle(started.hThread);
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 1;
  if (!GetExitCodeProcess(started.hProcess, &status)) status = 1;
  CloseHandle(started.hProcess);
  return static_cast<int>(status);
}

}  // namespace qv::app
