#include "app/StartChecks.h"

#include <X11/Xlib.h>

#include <iostream>

namespace qv::app {

void PrintAnswer(const CommandLineAnswer& answer) {
  (answer.toStandardError ? std::cerr : std::cout) << answer.text << std::flush;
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
