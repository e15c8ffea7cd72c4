#pragma once
// The keymap the Wayland keyboard uploads: one key per character it can type, so that every
// Windows-1252 character is typed exactly, whatever the user's own layout.
//
//   VirtualKeymap()          the keys: the synthesizer's fixed virtual keys (Return, Shift,
//                            keypad digits, ...) keep their numbers; every printable byte gets
//                            a key of its own among the other numbers
//   Handle(vk)               true when `vk` is one of its keys
//   KeyFor(byte)             VkKeyScan's answer for the byte: the key in the low byte, 2 (Ctrl)
//                            in the high byte for control codes; -1 when no key types it
//   Keysym(vk)               the keysym of that key (0 for none); the portal keyboard sends
//                            these instead of uploading the keymap
//   EvdevCode(vk)            the key number sent to the compositor (the XKB keycode minus 8)
//   ModifierMask(vk)         the modifier bit that key sets while held (Shift, Control, Mod1
//                            in XKB's fixed order), 0 for the others
//   Text()                   the keymap in XKB's text format, ready to upload
//
// Virtual key n is XKB keycode n + 8, so all of them fit one keymap (keycodes 9..255): no
// character ever needs Shift or a third level, and no keymap is swapped while typing.
// Pure data; no compositor needed.
#include <array>
#include <cstdint>
#include <string>

namespace qv {

class VirtualKeymap {
 public:
  VirtualKeymap();

  bool Handle(uint8_t vk) const { return keysyms_[vk] != 0; }
  int16_t KeyFor(uint8_t byte) const { return answers_[byte]; }
  uint32_t Keysym(uint8_t vk) const { return keysyms_[vk]; }
  static uint32_t EvdevCode(uint8_t vk) { return vk; }
  static uint32_t ModifierMask(uint8_t vk);
  std::string Text() const;

 private:
  std::array<uint32_t, 256> keysyms_{};  // per virtual key, 0: none
  std::array<int16_t, 256> answers_{};   // per byte
};

}  // namespace qv
