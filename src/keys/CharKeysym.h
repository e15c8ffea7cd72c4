#pragma once
// Which X keysym a Windows-1252 byte is typed with, and whether Ctrl goes with it.
//
//   KeyForByte(b)      the keysym to press for byte b, plus the Ctrl flag for control codes
//   UnicodeKeysym(b)   the same character in the keysym range for Unicode (0x1000000 + U),
//                      which some keymaps use instead of the older named keysyms
//
// Control codes behave as the Windows layouts do: CR is Return, TAB Tab, BS BackSpace, ESC
// Escape, DEL Delete, and the other codes below 32 are Ctrl with the key of (code | 0x40),
// i.e. 1..26 are Ctrl+letter (lower-case letter keysym, so no Shift is added).
// Printable bytes: Latin-1 bytes are their own keysyms; 0x80..0x9F use the named keysym
// where X has one (EuroSign, endash, ...), else the Unicode keysym.
// Pure functions; no X connection needed.
#include <cstdint>

namespace qv {

struct CharKey {
  uint32_t keysym;
  bool control;
  bool operator==(const CharKey&) const = default;
};

CharKey KeyForByte(uint8_t byte);
uint32_t UnicodeKeysym(uint8_t byte);

}  // namespace qv
