// The options that only print, the same on every platform; the help names the platform's own
// settings file and desktop.
#include "app/StartChecks.h"

namespace qv::app {

namespace {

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

}  // namespace

std::optional<std::string> CommandLineAnswer(const std::vector<std::string_view>& args,
                                             std::string_view version) {
  for (const std::string_view arg : args) {
    if (arg == "--version" || arg == "-v") return "quorvane " + std::string(version) + "\n";
    if (arg == "--help" || arg == "-h") {
      return std::string(
                 "Usage: quorvane [--version] [--help]\n"
                 "Links the PC to a KR418 terminal or a VO61/VU51 barcode reader on a serial "
                 "port.\n") +
             kWhereAndWhat;
    }
  }
  return std::nullopt;
}

}  // namespace qv::app
