#pragma once
// The desktop's keyboard, opened the first time a record is typed rather than at start, and
// opened anew when the desktop it worked on went away and may have come back.
//
//   OnDemandKeyboard(open)  `open` makes the real keyboard (OpenSystemKeyboard); it is called
//                           by the first call of any of the methods below, and again by Ready()
//                           as long as the keyboard is missing for a reason that can pass
//   Ready()                 before each text: the keyboard in use when it still works; else,
//                           when it was lost with its desktop (an X server or compositor that
//                           ended or restarted, the session bus gone) or could not be opened
//                           because the desktop could not be reached, a new one; the reason
//                           when there is still none
//
// Opening can ask the user: the desktop portal of GNOME and KDE shows an approval dialog and
// waits up to two minutes for the answer. A program that only stores records must never ask,
// and the window and the port must not wait for a dialog at start. So a keyboard the user
// refused, or whose session the user ended, is not asked for again: only a desktop that went
// away is tried again, one attempt per record, which needs no thread of its own (as the serial
// port reopens when it is needed). When there is no keyboard, the keyboard types nothing and
// Failure() gives the reason.
// Thread: UI thread only, like the keyboard it opens.
#include <functional>
#include <optional>
#include <string>

#include "keys/SystemKeyboard.h"

namespace qv {

class OnDemandKeyboard final : public KeyboardApi {
 public:
  explicit OnDemandKeyboard(std::function<SystemKeyboard()> open);

  void KeyEvent(uint8_t vk, uint8_t scan, uint32_t flags) override;
  uint32_t MapVirtualKey(uint32_t vk) override;
  int16_t VkKeyScan(char c) override;
  std::string_view Name() const override;
  bool TypesByCode() const override;
  std::string Failure() const override;
  std::string Ready() override;
  bool Lost() const override;

 private:
  // The real keyboard, opened on the first call; null when it could not be opened.
  KeyboardApi* Opened() const;

  std::function<SystemKeyboard()> open_;
  // Opening is not a change anyone asking a const question can see, so they may do it.
  mutable std::optional<SystemKeyboard> opened_;
};

}  // namespace qv
