#include "keys/VirtualKeymap.h"

#include <cstdio>

#include "keys/CharKeysym.h"
#include "keys/KeyboardApi.h"

namespace qv {
namespace {

// The fixed virtual keys and their keysyms (X keysym values).
struct FixedKey {
  uint8_t vk;
  uint32_t keysym;
  const char* modifier;  // the modifier it sets while held, or null
};

constexpr FixedKey kFixedKeys[] = {
    {kVkBack, 0xff08, nullptr},   {kVkTab, 0xff09, nullptr},       {kVkReturn, 0xff0d, nullptr},
    {kVkShift, 0xffe1, "Shift"},  {kVkControl, 0xffe3, "Control"}, {kVkMenu, 0xffe9, "Mod1"},
    {kVkEscape, 0xff1b, nullptr}, {kVkDelete, 0xffff, nullptr},
};
constexpr uint32_t kKeypad0 = 0xffb0;
constexpr int kHighestKey = 255 - 8;  // XKB keycodes end at 255
constexpr int kCtrl = 2;              // VkKeyScan's high byte

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

std::string KeyName(int vk) {
  char text[8];
  std::snprintf(text, sizeof text, "<K%03d>", vk);
  return text;
}

const char* ModifierOf(int vk) {
  for (const auto& fixed : kFixedKeys) {
    if (fixed.vk == vk) return fixed.modifier;
  }
  return nullptr;
}

}  // namespace

VirtualKeymap::VirtualKeymap() {
  answers_.fill(-1);
  for (const auto& fixed : kFixedKeys) keysyms_[fixed.vk] = fixed.keysym;
  for (int digit = 0; digit < 10; ++digit) keysyms_[kVkNumpad0 + digit] = kKeypad0 + digit;

  int next = 1;
  const auto keyWith = [&](uint32_t keysym) -> int {
    for (int vk = 1; vk <= kHighestKey; ++vk) {
      if (keysyms_[vk] == keysym) return vk;
    }
    while (next <= kHighestKey && keysyms_[next] != 0) ++next;
    if (next > kHighestKey) return 0;
    keysyms_[next] = keysym;
    return next;
  };
  for (int byte = 1; byte < 256; ++byte) {
    const CharKey key = KeyForByte(static_cast<uint8_t>(byte));
    if (key.keysym == 0) continue;
    if (const int vk = keyWith(key.keysym)) {
      answers_[byte] = static_cast<int16_t>(((key.control ? kCtrl : 0) << 8) | vk);
    }
  }
}

uint32_t VirtualKeymap::ModifierMask(uint8_t vk) {
  // XKB numbers the real modifiers Shift 0, Lock 1, Control 2, Mod1 3.
  switch (vk) {
    case kVkShift:
      return 1u << 0;
    case kVkControl:
      return 1u << 2;
    case kVkMenu:
      return 1u << 3;
    default:
      return 0;
  }
}

// Every key has one level: the types section holds that one type, and the compat section
// only the actions of the three modifier keys.
std::string VirtualKeymap::Text() const {
  std::string keycodes, symbols, modmap;
  for (int vk = 1; vk <= kHighestKey; ++vk) {
    if (keysyms_[vk] == 0) continue;
    keycodes += "  " + KeyName(vk) + " = " + std::to_string(vk + 8) + ";\n";
    symbols += "  key " + KeyName(vk) + " { type = \"ONE_LEVEL\", symbols[Group1] = [ " +
               Hex(keysyms_[vk]) + " ] };\n";
    if (const char* modifier = ModifierOf(vk)) {
      modmap += "  modifier_map " + std::string(modifier) + " { " + KeyName(vk) + " };\n";
    }
  }
  return "xkb_keymap {\n"
         "xkb_keycodes \"quorvane\" {\n  minimum = 8;\n  maximum = 255;\n" +
         keycodes +
         "};\n"
         "xkb_types \"quorvane\" {\n"
         "  type \"ONE_LEVEL\" { modifiers = none; level_name[Level1] = \"Any\"; };\n"
         "};\n"
         "xkb_compat \"quorvane\" {\n"
         "  interpret Shift_L+AnyOfOrNone(all) { action = SetMods(modifiers = Shift); };\n"
         "  interpret Control_L+AnyOfOrNone(all) { action = SetMods(modifiers = Control); };\n"
         "  interpret Alt_L+AnyOfOrNone(all) { action = SetMods(modifiers = Mod1); };\n"
         "};\n"
         "xkb_symbols \"quorvane\" {\n" +
         symbols + modmap +
         "};\n"
         "};\n";
}

}  // namespace qv
