#pragma once
// The keyboard on a Wayland desktop without virtual keyboards (GNOME, KDE): keys go through
// the XDG desktop portal's RemoteDesktop interface, which asks the user once to allow it.
//
//   PortalKeyboardOptions           where the restore token is kept (empty: nowhere, so every
//                                   start asks again) and how long a start waits for the
//                                   user's answer
//   DefaultPortalKeyboardOptions(key)  the user's token file for the INI whose key is `key`
//                                   (RestoreTokenPath), two minutes for the answer
//   OpenPortalKeyboard(options)     checks that the portal offers a keyboard, opens a session
//                                   for it (asking to keep the approval, and handing back the
//                                   token of the last one), starts it and keeps the next
//                                   token; `api` null and `error` set when the portal is not
//                                   there (code kKeyboardNoPortal), the user said no, nobody
//                                   answered in time, or the portal failed
//
// Keys are sent as keysyms, so the compositor types each character with the user's layout,
// or finds a key for it when the layout has none. A session the user ends from the desktop
// ends the typing: from then on Failure() says so. A session bus that goes away ends it too,
// but as a loss (Lost()): a keyboard opened anew may work once the bus is back.
// Thread: UI thread only; the bus connection is this object's own.
#include <chrono>
#include <string>
#include <string_view>

#include "keys/SystemKeyboard.h"

namespace qv {

struct PortalKeyboardOptions {
  std::string tokenPath;
  std::chrono::milliseconds approvalWait{0};
};

PortalKeyboardOptions DefaultPortalKeyboardOptions(std::string_view configKey = {});
SystemKeyboard OpenPortalKeyboard(const PortalKeyboardOptions& options);

}  // namespace qv
