// The options that only print, the same on every platform; the help names the platform's own
// settings file and desktop.
#include <algorithm>
#include <array>

#include "app/StartChecks.h"

namespace qv::app {

namespace {

constexpr const char* kUsage =
    "Usage: quorvane [--version] [--help] [--quit] [--config PATH] [--service]\n";
constexpr std::string_view kQuit = "--quit";
constexpr std::string_view kService = "--service";
constexpr std::string_view kConfig = "--config";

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
    "exit status 0 when it ended, 1 when none ran, 3 when it still runs.\n";

// Several devices on one PC: one copy per INI, each with its own lock, window and port.
constexpr const char* kConfigHelp =
    "--config PATH (or --config=PATH) runs with the INI at PATH instead; its data file and\n"
    "upload folder default to files beside it. One copy runs per INI: a second start with\n"
    "the same INI shows its window, one with another INI runs beside it. With --quit, it\n"
    "ends the copy running that INI.\n"
    "--service serves the INI's KR418 line with no window, as the system service does\n"
    "(quorvane-service --help says more).\n";

CommandLineAnswer UsageError(const std::string& what) {
  return {"quorvane: " + what + "\n" + kUsage + "Try 'quorvane --help'.\n", 2, true};
}

// One pass over the arguments for both questions: what to print (an answer), or else how to
// start.
struct Reading {
  std::optional<CommandLineAnswer> answer;
  StartOptions options;
};

Reading Read(const std::vector<std::string_view>& args, std::string_view version) {
  Reading reading;
  StartOptions& options = reading.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--version" || arg == "-v") {
      reading.answer = CommandLineAnswer{"quorvane " + std::string(version) + "\n", 0, false};
      return reading;
    }
    if (arg == "--help" || arg == "-h") {
      reading.answer = CommandLineAnswer{std::string(kUsage) +
                                             "Links the PC to a KR418 terminal or a VO61/VU51 "
                                             "barcode reader on a serial port.\n" +
                                             kWhereAndWhat + kQuitHelp + kConfigHelp,
                                         0, false};
      return reading;
    }
    if (arg == kQuit) {
      options.quit = true;
      continue;
    }
    if (arg == kService) {
      options.service = true;
      continue;
    }
    if (arg == kConfig || (arg.starts_with(kConfig) && arg[kConfig.size()] == '=')) {
      const bool joined = arg.size() > kConfig.size();
      const std::string_view value =
          joined ? arg.substr(kConfig.size() + 1) : (i + 1 < args.size() ? args[++i] : "");
      // A copy that quietly ran the usual INI instead would serve the wrong device.
      if (value.empty()) {
        reading.answer = UsageError("--config needs the path of an INI file");
        return reading;
      }
      options.configPath = std::string(value);
      continue;
    }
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
    reading.answer = UsageError("unknown option '" + std::string(arg) + "'");
    return reading;
  }
  return reading;
}

}  // namespace

std::optional<CommandLineAnswer> AnswerCommandLine(const std::vector<std::string_view>& args,
                                                   std::string_view version) {
  return Read(args, version).answer;
}

StartOptions ParseStartOptions(const std::vector<std::string_view>& args) {
  return Read(args, {}).options;
}

CommandLineAnswer InUseAnswer(const std::string& iniPath, const InstanceHolder& holder) {
  return {"quorvane: " + iniPath + " is in use by " + holder.Text() +
              ", which has no window to show; stop it first to run the desktop program on it\n",
          1, true};
}

}  // namespace qv::app
