#pragma once
// The desktop's keyboard, opened the first time a record is typed rather than at start.
//
//   OnDemandKeyboard(open)  `open` makes the real keyboard (OpenSystemKeyboard); it is called
//                           once, by the first call of any of the methods below
//
// Opening can ask the user: the desktop portal of GNOME and KDE shows an approval dialog and
// waits up to two minutes for the answer. A program that only stores records must never ask,
// and the window and the port must not wait for a dialog at start. When the open fails, the
// keyboard types nothing and Failure() gives the reason, so the record delivery logs it once
// and every record after it as not typed, as it does for a keyboard the desktop takes away.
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

 private:
  // The real keyboard, opened on the first call; null when it could not be opened.
  KeyboardApi* Opened() const;

  std::function<SystemKeyboard()> open_;
  // Opening is not a change anyone asking a const question can see, so they may do it.
  mutable std::optional<SystemKeyboard> opened_;
};

}  // namespace qv
