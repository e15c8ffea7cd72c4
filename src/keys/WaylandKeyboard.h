#pragma once
// The keyboard on a Wayland desktop whose compositor offers virtual keyboards (sway and the
// other wlroots compositors).
//
//   OpenWaylandKeyboard()   connects to $WAYLAND_DISPLAY, creates one virtual keyboard and
//                           uploads the VirtualKeymap; `api` null and `error` set when the
//                           compositor cannot be reached or offers no virtual keyboard
//
// The virtual keyboard stays for the keyboard's whole life: with sway 1.7, windows opened
// after the last virtual keyboard went away get no keymap, and a window that was there before
// any keyboard existed only listens once one has appeared (hence a short pause after creating
// it, before the first key).
// Thread: UI thread only; the Wayland connection is this object's own.
#include "keys/SystemKeyboard.h"

namespace qv {

SystemKeyboard OpenWaylandKeyboard();

}  // namespace qv
