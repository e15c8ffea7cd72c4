#include "keys/Keystrokes.h"

#include <array>
#include <cstdio>
#include <utility>

namespace qv {
namespace {

// (bit in the shift set, virtual key), pressed in this order and released in reverse.
constexpr std::array<std::pair<uint8_t, uint16_t>, 3> kModifierKeys{{
    {2, kVkControl},
    {0, kVkShift},
    {1, kVkMenu},
}};

void Key(KeyboardApi& api, uint16_t vk, uint32_t flags) {
  const auto vkByte = static_cast<uint8_t>(vk);
  api.KeyEvent(vkByte, static_cast<uint8_t>(api.MapVirtualKey(vkByte)), flags);
}

}  // namespace

void SendKey(KeyboardApi& api, uint16_t vk, uint8_t shift, bool extended) {
  for (const auto& [bit, modifier] : kModifierKeys) {
    if (shift & (1u << bit)) Key(api, modifier, 0);
  }
  const uint32_t flags = extended ? kKeyEventExtended : 0;
  Key(api, vk, flags);
  Key(api, vk, flags | kKeyEventKeyUp);
  for (auto it = kModifierKeys.rbegin(); it != kModifierKeys.rend(); ++it) {
    if (shift & (1u << it->first)) Key(api, it->second, kKeyEventKeyUp);
  }
}

void TypeCharByCode(KeyboardApi& api, uint8_t c) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%4.4d", static_cast<int>(c));
  Key(api, kVkMenu, 0);
  for (int i = 0; i < 4; ++i) SendKey(api, kVkNumpad0 + (digits[i] - '0'), 0, false);
  Key(api, kVkMenu, kKeyEventKeyUp);
}

bool TypeText(KeyboardApi& api, std::string_view text) {
  bool all = true;
  for (char c : text) {
    const int16_t scan = api.VkKeyScan(c);
    if (scan == -1) {
      if (api.TypesByCode()) {
        TypeCharByCode(api, static_cast<uint8_t>(c));
      } else {
        all = false;
      }
      continue;
    }
    const auto high = static_cast<uint8_t>(static_cast<uint16_t>(scan) >> 8);
    uint8_t shift = 0;
    if (high & 1) shift |= kShiftBit;
    if (high & 2) shift |= kCtrlBit;
    if (high & 4) shift |= kAltBit;
    SendKey(api, static_cast<uint8_t>(scan), shift, false);
  }
  return all;
}

}  // namespace qv
