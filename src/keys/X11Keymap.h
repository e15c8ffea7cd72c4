#pragma once
// A snapshot of the X server's keyboard map (XKB), read once and asked many times, so that
// typing a character costs no round trip to the server.
//
//   X11Keymap::Load(display, group)  reads the map of the core keyboard; false (and the
//                                    previous map kept) when XKB fails
//   FindStroke(sym, alt, skip)       the key and modifiers (Shift, third level) that give sym
//                                    (or alt) in the group, the fewest modifiers first;
//                                    keys in `skip` are not considered
//   FindKey(sym)                     a key carrying sym on any level of the group (0: none)
//   IsEmpty(code)                    true when the key has no keysym at all (a spare key)
//   FirstSymbol(code)                the key's first keysym (NoSymbol when it has none)
//   MinKeycode(), MaxKeycode()       the server's keycode range
//
// Only levels 1 to 4 are used: plain, Shift, third level (AltGr) and Shift + third level. The
// third level is reached with the key that carries ISO_Level3_Shift, pressed for real, because
// X has no Ctrl+Alt substitute for it.
// Thread: owned by the X11 keyboard backend, UI thread only.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

struct KeyStroke {
  KeyCode code;
  bool shift;
  bool level3;
};

class X11Keymap {
 public:
  bool Load(Display* display, int group);

  std::optional<KeyStroke> FindStroke(KeySym sym, KeySym alt,
                                      const std::vector<KeyCode>& skip) const;
  KeyCode FindKey(KeySym sym) const;
  KeyCode Level3Key() const { return level3Key_; }
  bool IsEmpty(KeyCode code) const;
  KeySym FirstSymbol(KeyCode code) const;
  int MinKeycode() const;
  int MaxKeycode() const;

 private:
  struct FreeDesc {
    void operator()(XkbDescPtr desc) const { XkbFreeKeyboard(desc, 0, True); }
  };

  int GroupOf(KeyCode code) const;
  std::optional<unsigned> LevelMask(KeyCode code, int level) const;

  std::unique_ptr<XkbDescRec, FreeDesc> desc_;
  int group_ = 0;
  KeyCode level3Key_ = 0;
  unsigned level3Mask_ = 0;
};

}  // namespace qv
