#include "app/StartChecks.h"

#include <X11/Xlib.h>

namespace qv::app {

std::optional<std::string> CommandLineAnswer(const std::vector<std::string_view>& args,
                                             std::string_view version) {
  for (const std::string_view arg : args) {
    if (arg == "--version" || arg == "-v") return "quorvane " + std::string(version) + "\n";
    if (arg == "--help" || arg == "-h") {
      return "Usage: quorvane [--version] [--help]\n"
             "Links the PC to a KR418 terminal or a VO61/VU51 barcode reader on a serial port.\n"
             "Settings: the INI file beside the program, or ~/.config/quorvane/quorvane.INI\n"
             "when that folder is not writable (\"man quorvane\" describes every key).\n"
             "Needs an X11 or Wayland display. A second start shows the running window.\n";
    }
  }
  return std::nullopt;
}

std::optional<std::string> DisplayProblem(
    const std::function<std::optional<std::string>(const char* name)>& variable) {
  const auto set = [&variable](const char* name) {
    const std::optional<std::string> value = variable(name);
    return value && !value->empty();
  };
  // A named platform (offscreen, vnc, ...) is Qt's to open.
  if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return std::nullopt;
  return "quorvane: no X11 or Wayland display (DISPLAY and WAYLAND_DISPLAY are not set); start "
         "it inside a desktop session";
}

// Qt aborts when the X server named by DISPLAY cannot be reached; ask the server first, so the
// user reads which display failed.
std::optional<std::string> UnreachableX11Display(
    const std::function<std::optional<std::string>(const char* name)>& variable) {
  if (variable("QT_QPA_PLATFORM") || variable("WAYLAND_DISPLAY")) return std::nullopt;
  if (Display* display = XOpenDisplay(nullptr)) {
    XCloseDisplay(display);
    return std::nullopt;
  }
  return "quorvane: cannot open the X11 display \"" + variable("DISPLAY").value_or("") +
         "\" (no X server there, or no access to it)";
}

}  // namespace qv::app
