// The start checks on Windows: a Windows session always has its desktop, and Qt's Windows
// platform needs no variable to find it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "app/StartChecks.h"

namespace qv::app {

// A windowed program gets no console of its own, so "quorvane --version" typed at a command
// prompt would print nothing: the answer goes to that prompt's console. Output redirected to a
// file or a pipe already has its handle and is written there.
void PrintAnswer(const CommandLineAnswer& answer) {
  const std::string& text = answer.text;
  HANDLE out = GetStdHandle(answer.toStandardError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    out =
        CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;  // started with no prompt at all
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::optional<std::string> DisplayProblem(
    const std::function<std::optional<std::string>(const char* name)>& /*variable*/) {
  return std::nullopt;
}

std::optional<std::string> UnreachableX11Display(
    const std::function<std::optional<std::string>(const char* name)>& /*variable*/) {
  return std::nullopt;
}

}  // namespace qv::app
