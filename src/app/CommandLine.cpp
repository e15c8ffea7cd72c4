// The options that only print, the same on every platform; the help names the platform's own
// settings file and desktop.
#include <algorithm>
#include <array>

#include "app/StartChecks.h"

namespace qv::app {

namespace {

constexpr const char* kUsage = "Usage: quorvane [--version] [--help] [--quit] [--service]\n";
constexpr std::string_view kQuit = "--quit";
constexpr std::string_view kService = "--service";

// Qt's own options, which QApplication takes out of the command line (a session manager
// restarts the program with "-session <id>"); Qt also accepts them with two dashes.
constexpr std::array<std::string_view, 13> kQtOptionsWithValue = {
    "platform",    "platformpluginpath", "platformtheme",
    "plugin",      "qmljsdebugger",      "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",
    "style",       "stylesheet",         "display",
    "geometry"};
constexpr std::array<std::string_view, 5> kQtSwitches = {"reverse", "widgetcount", "nograb",
                                                         "dograb", "sync"};

bool Contains(const auto& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

#ifdef _WIN32
constexpr const char* kWhereAndWhat =
    "Settings: the INI file beside the program, or %APPDATA%\\Quorvane\\quorvane.INI\n"
    "when that folder is not writable (as under Program Files).\n"
    "A second start shows the running window.\n";
#else
constexpr const char* kWhereAndWhat =
    "Settings: the INI file beside the program, or ~/.config/quorvane/quorvane.INI\n"
    "when that folder is not writable (\"man quorvane\" describes every key).\n"
    "Needs an X11 or Wayland display. A second start shows the running window.\n";
#endif

// An installer's way to free the program's files; the exit status says what happened.
constexpr const char* kQuitHelp =
    "--quit ends the running copy (as Uscita does, without the question) and waits for it:\n"
    "exit status 0 when it ended, 1 when none ran, 3 when it still runs.\n"
    "--service serves the KR418 line with no window (quorvane-service --help says more).\n";

}  // namespace

std::optional<CommandLineAnswer> AnswerCommandLine(const std::vector<std::string_view>& args,
                                                   std::string_view version) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--version" || arg == "-v") {
      return CommandLineAnswer{"quorvane " + std::string(version) + "\n", 0, false};
    }
    if (arg == "--help" || arg == "-h") {
      return CommandLineAnswer{std::string(kUsage) +
                                   "Links the PC to a KR418 terminal or a VO61/VU51 barcode "
                                   "reader on a serial port.\n" +
                                   kWhereAndWhat + kQuitHelp,
                               0, false};
    }
    if (arg == kQuit) continue;
    std::string_view name = arg;
    if (name.starts_with("--"))
      name.remove_prefix(2);
    else if (name.starts_with("-"))
      name.remove_prefix(1);
    if (name.size() < arg.size() && Contains(kQtOptionsWithValue, name) && i + 1 < args.size()) {
      ++i;  // the option's value
      continue;
    }
    if (name.size() < arg.size() && Contains(kQtSwitches, name)) continue;
    // A mistyped option must not start a program that then runs unattended with it ignored.
    return CommandLineAnswer{"quorvane: unknown option '" + std::string(arg) + "'\n" + kUsage +
                                 "Try 'quorvane --help'.\n",
                             2, true};
  }
  return std::nullopt;
}

bool AsksToQuit(const std::vector<std::string_view>& args) { return Contains(args, kQuit); }

bool AsksForService(const std::vector<std::string_view>& args) { return Contains(args, kService); }

}  // namespace qv::app
