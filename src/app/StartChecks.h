#pragma once
// What the program settles before it needs a window: the command-line options that only print,
// and whether there is a display to open the window on.
//
//   AnswerCommandLine(args, version)   what to print and the exit status, for "--version" and
//                                      "--help" (0) and for an argument that is neither ours nor
//                                      one of Qt's own options (the usage on standard error, 2);
//                                      nullopt for a normal start or "--quit"
//   AsksToQuit(args)                   whether "--quit" (end the running copy) is among them
//   AsksForService(args)               whether "--service" (the line with no window, handed
//                                      over to quorvane-service) is among them
//   PrintAnswer(answer)                writes the answer where the user who asked sees it
//   DisplayProblem(variable)           one line naming what is missing when neither an X11 nor
//                                      a Wayland display is set (and no Qt platform is named);
//                                      nullopt when a display is there to try
//   UnreachableX11Display(variable)    one line naming the X11 display (DISPLAY) that cannot
//                                      be opened; nullopt when it opens, or when Wayland or a
//                                      named Qt platform is used instead
//
// Without a display Qt aborts with advice about reinstalling, which helps nobody: the program
// says what is missing and exits non-zero instead. Thread: any.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::app {

struct CommandLineAnswer {
  std::string text;
  int exitStatus = 0;
  bool toStandardError = false;
};

std::optional<CommandLineAnswer> AnswerCommandLine(const std::vector<std::string_view>& args,
                                                   std::string_view version);
bool AsksToQuit(const std::vector<std::string_view>& args);
bool AsksForService(const std::vector<std::string_view>& args);
void PrintAnswer(const CommandLineAnswer& answer);
std::optional<std::string> DisplayProblem(
    const std::function<std::optional<std::string>(const char* name)>& variable);
std::optional<std::string> UnreachableX11Display(
    const std::function<std::optional<std::string>(const char* name)>& variable);

}  // namespace qv::app
