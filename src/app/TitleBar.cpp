// The title-only frame on X11, through the Motif window-manager hints.
#include "app/TitleBar.h"

#include <QGuiApplication>
#include <QWidget>

// After Qt's headers: Xlib's macros (Status, Bool) would break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qv::app {

namespace {

// The Motif hints as window managers read them: five 32-bit items (longs for Xlib).
struct MotifHints {
  unsigned long flags;
  unsigned long functions;
  unsigned long decorations;
  long inputMode;
  unsigned long status;
};
constexpr unsigned long kHintFunctions = 1;
constexpr unsigned long kHintDecorations = 2;
constexpr unsigned long kFunctionResize = 2;
constexpr unsigned long kFunctionMove = 4;
constexpr unsigned long kDecorationBorder = 2;
constexpr unsigned long kDecorationTitle = 8;

}  // namespace

// Qt turns a title without any button hint into decorations for a title only, but leaves the
// functions to the window manager, and openbox and others then offer minimise, maximise and
// close anyway. Naming the functions (move and resize, nothing else) removes those buttons.
void RequestTitleOnlyFrame(QWidget& window) {
  // Wayland and the offscreen platform (which answers for X11 too, for its GL) have no window
  // manager to ask: there the frame follows the window flags.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 != nullptr ? x11->display() : nullptr;
  if (display == nullptr) return;
  const auto id = static_cast<::Window>(window.winId());
  MotifHints hints{kHintFunctions | kHintDecorations, kFunctionMove | kFunctionResize,
                   kDecorationBorder | kDecorationTitle, 0, 0};
  const Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, id, atom, atom, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&hints), 5);
  XFlush(display);
}

}  // namespace qv::app
