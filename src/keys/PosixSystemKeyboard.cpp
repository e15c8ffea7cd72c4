#include "keys/SystemKeyboard.h"

#include <cstdlib>
#include <string_view>

#include "common/ErrorCodes.h"
#include "keys/PortalKeyboard.h"
#include "keys/WaylandKeyboard.h"
#include "keys/X11Keyboard.h"

namespace qv {
namespace {

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The compositor's virtual keyboard where it offers one (sway and the other wlroots
// compositors); else the desktop portal (GNOME, KDE). When the portal is not there either,
// the reason names both, unless the compositor could not be reached at all: then that is the
// fault to fix, and its reason is the one shown.
SystemKeyboard OpenWaylandDesktopKeyboard(std::string_view configKey) {
  SystemKeyboard virtualKeyboard = OpenWaylandKeyboard();
  if (virtualKeyboard.api) return virtualKeyboard;
  SystemKeyboard portal = OpenPortalKeyboard(DefaultPortalKeyboardOptions(configKey));
  const bool portalMissing = portal.code == err::kKeyboardNoPortal;
  if (portalMissing && virtualKeyboard.code != err::kKeyboardNoVirtualKeyboard) {
    return virtualKeyboard;
  }
  return portal;
}

}  // namespace

// A Wayland session types through the compositor or the portal: XTest on its XWayland would
// reach X11 windows only, and most windows there are native. An X11 session, or a Wayland
// compositor reached only through DISPLAY, types through XTest.
SystemKeyboard OpenSystemKeyboard(std::string_view configKey) {
  const bool wayland = Env("XDG_SESSION_TYPE") == "wayland" ||
                       (!Env("WAYLAND_DISPLAY").empty() && Env("DISPLAY").empty());
  return wayland ? OpenWaylandDesktopKeyboard(configKey) : OpenX11Keyboard();
}

}  // namespace qv
