#pragma once
// The keyboard on an X11 desktop (XTest), or on XWayland, where it reaches X11 windows only.
//
//   OpenX11Keyboard()   connects to $DISPLAY; `api` null and `error` set when it cannot type
#include "keys/SystemKeyboard.h"

namespace qv {

SystemKeyboard OpenX11Keyboard();

}  // namespace qv
