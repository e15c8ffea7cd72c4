#include "keys/X11Keymap.h"

#include <X11/keysym.h>

#include <algorithm>
#include <bit>

namespace qv {
namespace {

constexpr int kLevelsUsed = 4;

}  // namespace

bool X11Keymap::Load(Display* display, int group) {
  // A failed read keeps the previous map, so a caller can go on with it and try again.
  XkbDescPtr desc =
      XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
  if (desc == nullptr) return false;
  desc_.reset(desc);
  group_ = group;
  // The third level comes from whichever key carries ISO_Level3_Shift; its modifier bit
  // (Mod5 on the usual maps) is what the key types ask for.
  level3Key_ = FindKey(XK_ISO_Level3_Shift);
  level3Mask_ = level3Key_ != 0 ? desc_->map->modmap[level3Key_] : 0;
  if (level3Mask_ == 0) level3Key_ = 0;
  return true;
}

int X11Keymap::MinKeycode() const { return desc_->min_key_code; }
int X11Keymap::MaxKeycode() const { return desc_->max_key_code; }

int X11Keymap::GroupOf(KeyCode code) const {
  const int groups = XkbKeyNumGroups(desc_.get(), code);
  return groups == 0 ? -1 : group_ % groups;  // out-of-range groups wrap, the server default
}

// The modifiers that select `level` of the key: 0 for the first level, else the simplest
// map entry of the key's type made only of Shift and the third-level modifier.
std::optional<unsigned> X11Keymap::LevelMask(KeyCode code, int level) const {
  if (level == 0) return 0u;
  const XkbKeyTypePtr type = XkbKeyKeyType(desc_.get(), code, GroupOf(code));
  const unsigned usable = ShiftMask | level3Mask_;
  std::optional<unsigned> best;
  for (int i = 0; i < type->map_count; ++i) {
    const XkbKTMapEntryRec& entry = type->map[i];
    if (!entry.active || entry.level != level || (entry.mods.mask & ~usable) != 0) continue;
    if (!best || std::popcount(entry.mods.mask) < std::popcount(*best)) best = entry.mods.mask;
  }
  return best;
}

std::optional<KeyStroke> X11Keymap::FindStroke(KeySym sym, KeySym alt,
                                               const std::vector<KeyCode>& skip) const {
  std::optional<KeyStroke> best;
  int bestCost = 0;
  for (int code = MinKeycode(); code <= MaxKeycode(); ++code) {
    const auto key = static_cast<KeyCode>(code);
    const int group = GroupOf(key);
    if (group < 0 || std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
    const int levels = std::min<int>(XkbKeyGroupWidth(desc_.get(), key, group), kLevelsUsed);
    for (int level = 0; level < levels; ++level) {
      const KeySym found = XkbKeySymEntry(desc_.get(), key, level, group);
      if (found != sym && found != alt) continue;
      const auto mask = LevelMask(key, level);
      if (!mask) continue;
      const bool level3 = (*mask & level3Mask_) != 0;
      if (level3 && level3Key_ == 0) continue;
      const int cost = std::popcount(*mask);
      if (!best || cost < bestCost) {
        best = KeyStroke{key, (*mask & ShiftMask) != 0, level3};
        bestCost = cost;
      }
    }
  }
  return best;
}

KeyCode X11Keymap::FindKey(KeySym sym) const {
  for (int code = MinKeycode(); code <= MaxKeycode(); ++code) {
    const auto key = static_cast<KeyCode>(code);
    const int group = GroupOf(key);
    if (group < 0) continue;
    for (int level = 0; level < XkbKeyGroupWidth(desc_.get(), key, group); ++level) {
      if (XkbKeySymEntry(desc_.get(), key, level, group) == sym) return key;
    }
  }
  return 0;
}

bool X11Keymap::IsEmpty(KeyCode code) const {
  const KeySym* syms = XkbKeySymsPtr(desc_.get(), code);
  return std::all_of(syms, syms + XkbKeyNumSyms(desc_.get(), code),
                     [](KeySym s) { return s == NoSymbol; });
}

KeySym X11Keymap::FirstSymbol(KeyCode code) const {
  return XkbKeyNumSyms(desc_.get(), code) > 0 ? XkbKeySymsPtr(desc_.get(), code)[0] : NoSymbol;
}

}  // namespace qv
