#pragma once
// What the program settles before it needs a window: the command-line options that only print,
// and whether there is a display to open the window on.
//
//   AnswerCommandLine(args, version)   what to print and the exit status, for "--version" and
//                                      "--help" (0) and for an argument that is neither ours nor
//                                      one of Qt's own options, or a "--config" without a path
//                                      (the usage on standard error, 2); nullopt for a start
//   ParseStartOptions(args)            how to start, for arguments AnswerCommandLine has let
//                                      through: the INI named by "--config PATH" or
//                                      "--config=PATH" (as given: the caller makes it a full
//                                      path), "--service", "--quit"
//   InUseAnswer(ini, holder)           a second desktop start on an INI the service holds: one
//                                      line on standard error naming the INI and the holder,
//                                      exit status 1 (the service has no window to show)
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

#include "app/InstanceHolder.h"

namespace qv::app {

struct CommandLineAnswer {
  std::string text;
  int exitStatus = 0;
  bool toStandardError = false;
};

std::optional<CommandLineAnswer> AnswerCommandLine(const std::vector<std::string_view>& args,
                                                   std::string_view version);
// How the program is to start, from its command line.
struct StartOptions {
  std::string configPath;  // the INI named with --config; empty: the usual one
  bool service = false;    // serve the line with no window: quorvane-service takes over
  bool quit = false;       // end the running copy (of that INI) instead
};

StartOptions ParseStartOptions(const std::vector<std::string_view>& args);
CommandLineAnswer InUseAnswer(const std::string& iniPath, const InstanceHolder& holder);
void PrintAnswer(const CommandLineAnswer& answer);
std::optional<std::string> DisplayProblem(
    const std::function<std::optional<std::string>(const char* name)>& variable);
std::optional<std::string> UnreachableX11Display(
    const std::function<std::optional<std::string>(const char* name)>& variable);

}  // namespace qv::app
