// Opening the desktop keyboard where there is none must explain itself, never crash.
#include "keys/SystemKeyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ScopedVariable.h"

namespace qv {
namespace {

using test::ScopedVariable;

TEST(OpenSystemKeyboard, ReportsWhyThereIsNoKeyboard) {
  const struct {
    const char* display;
    std::string error;
  } cases[] = {
      {nullptr, "Tastiera non disponibile: nessun display X11 (DISPLAY non impostato)"},
      {"", "Tastiera non disponibile: nessun display X11 (DISPLAY non impostato)"},
      {":4711", "Tastiera non disponibile: impossibile aprire il display X11 :4711"},
  };
  const ScopedVariable session("XDG_SESSION_TYPE", "x11");
  for (const auto& c : cases) {
    const ScopedVariable display("DISPLAY", c.display);
    const SystemKeyboard keyboard = OpenSystemKeyboard();
    EXPECT_EQ(keyboard.api, nullptr);
    EXPECT_EQ(keyboard.error, c.error);
  }
}

// A Wayland session is typed through the compositor, never through XTest on its XWayland
// (which reaches X11 windows only): without a usable compositor the reason names Wayland.
TEST(OpenSystemKeyboard, WaylandSessionUsesTheCompositorOrSaysWhy) {
  const struct {
    const char* session;
    const char* wayland;
    const char* display;
    std::string error;
  } cases[] = {
      {"wayland", nullptr, ":4711",
       "Tastiera non disponibile: nessun display Wayland (WAYLAND_DISPLAY non impostato)"},
      {"wayland", "qv-no-such-compositor", ":4711",
       "Tastiera non disponibile: impossibile collegarsi al display Wayland "
       "(qv-no-such-compositor)"},
      // No session type, but only a Wayland display: a Wayland desktop all the same.
      {nullptr, "qv-no-such-compositor", nullptr,
       "Tastiera non disponibile: impossibile collegarsi al display Wayland "
       "(qv-no-such-compositor)"},
      // Both displays without a session type: X11, as before.
      {nullptr, "qv-no-such-compositor", ":4711",
       "Tastiera non disponibile: impossibile aprire il display X11 :4711"},
  };
  // A runtime folder where no compositor listens, and a session bus where no desktop portal
  // does, whatever the machine's own.
  const ScopedVariable runtime("XDG_RUNTIME_DIR", "/nonexistent-qv-runtime");
  const ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-qv-runtime/bus");
  for (const auto& c : cases) {
    const ScopedVariable session("XDG_SESSION_TYPE", c.session);
    const ScopedVariable wayland("WAYLAND_DISPLAY", c.wayland);
    const ScopedVariable display("DISPLAY", c.display);
    const SystemKeyboard keyboard = OpenSystemKeyboard();
    EXPECT_EQ(keyboard.api, nullptr);
    EXPECT_EQ(keyboard.error, c.error) << (c.session ? c.session : "-") << " " << c.wayland;
  }
}

}  // namespace
}  // namespace qv
