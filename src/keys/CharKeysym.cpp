#include "keys/CharKeysym.h"

#include <array>

#include "common/Cp1252.h"

namespace qv {
namespace {

constexpr uint32_t kUnicodeKeysymBase = 0x1000000;

// Named keysyms of cp1252 0x80..0x9F; 0 where X names none (the Unicode keysym is used).
constexpr std::array<uint32_t, 32> kHighKeysyms{
    0x20ac, 0,      0x0afd, 0x08f6, 0x0afe, 0x0aae, 0x0af1, 0x0af2,   // EuroSign .. doubledagger
    0,      0x0ad5, 0x01a9, 0,      0x13bc, 0,      0x01ae, 0,        // permille Scaron OE Zcaron
    0,      0x0ad0, 0x0ad1, 0x0ad2, 0x0ad3, 0x0ae6, 0x0aaa, 0x0aa9,   // quotes, bullet, dashes
    0,      0x0ac9, 0x01b9, 0,      0x13bd, 0,      0x01be, 0x13be};  // trademark scaron oe ..

struct NamedControl {
  uint8_t byte;
  uint32_t keysym;
};

constexpr std::array<NamedControl, 5> kNamedControls{{
    {8, 0xff08},    // BackSpace
    {9, 0xff09},    // Tab
    {13, 0xff0d},   // Return
    {27, 0xff1b},   // Escape
    {127, 0xffff},  // Delete
}};

}  // namespace

uint32_t UnicodeKeysym(uint8_t byte) { return kUnicodeKeysymBase + Cp1252ToUnicode(byte); }

CharKey KeyForByte(uint8_t byte) {
  for (const auto& named : kNamedControls) {
    if (named.byte == byte) return {named.keysym, false};
  }
  if (byte >= 1 && byte <= 26) return {static_cast<uint32_t>(byte | 0x60u), true};
  if (byte < 0x20) return {static_cast<uint32_t>(byte | 0x40u), true};
  if (byte >= 0x80 && byte <= 0x9f) {
    const uint32_t named = kHighKeysyms[byte - 0x80];
    return {named != 0 ? named : UnicodeKeysym(byte), false};
  }
  return {byte, false};
}

}  // namespace qv
