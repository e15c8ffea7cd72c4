#pragma once
// Text into key presses, over a KeyboardApi. No state; returns once the events are queued.
// The pacing between characters belongs to the caller.
//
//   SendKey(api, vk, shift, extended)  modifiers down (Ctrl, Shift, Alt), key down, key up,
//                                      modifiers up in reverse order
//   TypeCharByCode(api, c)             Alt held, the byte's value as four keypad digits ("%4.4d")
//   TypeText(api, text)                each byte by the layout's key, or by code when it has none;
//                                      false when a byte could be typed neither way (nothing
//                                      was sent for it), so the caller can say so
//
// Shift set bits: 0 Shift, 1 Alt, 2 Ctrl. Every event carries the scan code looked up anew.
#include <cstdint>
#include <string_view>

#include "keys/KeyboardApi.h"

namespace qv {

inline constexpr uint8_t kShiftBit = 1 << 0;
inline constexpr uint8_t kAltBit = 1 << 1;
inline constexpr uint8_t kCtrlBit = 1 << 2;

void SendKey(KeyboardApi& api, uint16_t vk, uint8_t shift, bool extended);
void TypeCharByCode(KeyboardApi& api, uint8_t c);
bool TypeText(KeyboardApi& api, std::string_view text);

}  // namespace qv
