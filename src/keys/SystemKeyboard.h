#pragma once
// The desktop's real keyboard, for typing into the window that has the focus.
//
//   OpenSystemKeyboard(key)  the platform's backend (on Linux: XTest in an X11 session; in a
//                         Wayland one the compositor's virtual keyboard, else the desktop
//                         portal, with the restore token of the INI whose key is `key`, empty
//                         for the usual INI; the Win32 calls on Windows); when there is none,
//                         `api` is null and `error` says why, in the user's language, ready
//                         for the status log
//
// Never throws for a missing display: a desktop without a keyboard is an ordinary condition.
// Thread: call and use the result on the UI thread only.
#include <memory>
#include <string>
#include <string_view>

#include "keys/KeyboardApi.h"

namespace qv {

struct SystemKeyboard {
  std::unique_ptr<KeyboardApi> api;
  std::string error;
  int code = 0;  // the error's code (err::kKeyboard...), 0 with a keyboard
};

SystemKeyboard OpenSystemKeyboard(std::string_view configKey = {});

}  // namespace qv
