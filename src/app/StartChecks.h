#pragma once
// What the program settles before it needs a window: the command-line options that only print,
// and whether there is a display to open the window on.
//
//   CommandLineAnswer(args, version)   the text for "--version" or "--help" (printed, then the
//                                      program exits 0); nullopt for a normal start
//   PrintAnswer(text)                  writes that text where the user who asked sees it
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

std::optional<std::string> CommandLineAnswer(const std::vector<std::string_view>& args,
                                             std::string_view version);
void PrintAnswer(std::string_view text);
std::optional<std::string> DisplayProblem(
    const std::function<std::optional<std::string>(const char* name)>& variable);
std::optional<std::string> UnreachableX11Display(
    const std::function<std::optional<std::string>(const char* name)>& variable);

}  // namespace qv::app
