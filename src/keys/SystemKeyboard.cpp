#include "keys/SystemKeyboard.h"

#include <cstdlib>
#include <string_view>

#include "keys/WaylandKeyboard.h"
#include "keys/X11Keyboard.h"

namespace qv {
namespace {

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

// A Wayland session types through the compositor's virtual keyboard: XTest on its XWayland
// would reach X11 windows only, and most windows there are native. An X11 session, or a
// Wayland compositor reached only through DISPLAY, types through XTest.
SystemKeyboard OpenSystemKeyboard() {
  const bool wayland = Env("XDG_SESSION_TYPE") == "wayland" ||
                       (!Env("WAYLAND_DISPLAY").empty() && Env("DISPLAY").empty());
  return wayland ? OpenWaylandKeyboard() : OpenX11Keyboard();
}

}  // namespace qv
