// The keyboard on an X11 desktop: key events through XTest, the layout lookup through XKB.
//
// Windows virtual-key codes (16 Shift, 96 keypad 0, ...) would collide with X keycodes, so the
// virtual keys this backend hands out are its own handles: a fixed set for the keys the
// synthesizer names itself, and the others allocated by VkKeyScan, each standing for an X key
// (plus the third-level key when the character sits on AltGr). A character that no key of the
// layout produces is typed on a spare key (one with no keysym), bound to the character's
// keysym for the purpose; X has no Alt+keypad entry, so VkKeyScan never answers -1 while a
// spare key exists.
//
// A spare key keeps its binding until another character needs the key or the keyboard is
// closed. The receiving client looks the keysym up when it handles the event, which a busy
// application does a good while after the key was pressed; a key bound anew before then would
// turn the earlier character into the new one. So a spare key is never bound anew (nor given
// back on close) within kSpareKeyHold of its last key event: a burst of more such characters
// than there are spare keys waits for the oldest one instead. The wait caps such bursts at
// (spare keys / kSpareKeyHold) characters per second; characters on the layout, and those
// still bound to a spare key, never wait.
// VkKeyScan answers -1 only when the server has no spare key at all; TypesByCode() is false,
// since X has no Alt + keypad entry, so the caller can report the character instead.
//
// A server that goes away (ended or restarted) leaves the keyboard lost: it sends nothing
// more, Failure() says so, and the spare keys are not given back, since the server that held
// their bindings is gone. Ready() makes a round trip, so a server that went away between two
// records is noticed before the next one is acknowledged, not after.
//
// Thread: UI thread only; the X connection is this object's own.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/ErrorCodes.h"
#include "keys/CharKeysym.h"
#include "keys/SystemKeyboard.h"
#include "keys/X11Connection.h"
#include "keys/X11Keyboard.h"
#include "keys/X11Keymap.h"

namespace qv {
namespace {

// The Windows virtual keys the synthesizer names itself, and the X key each stands for.
struct FixedKey {
  uint8_t vk;
  KeySym sym;
};

constexpr std::array<FixedKey, 18> kFixedKeys{{
    {kVkBack, XK_BackSpace},
    {kVkTab, XK_Tab},
    {kVkReturn, XK_Return},
    {kVkShift, XK_Shift_L},
    {kVkControl, XK_Control_L},
    {kVkMenu, XK_Alt_L},
    {kVkEscape, XK_Escape},
    {kVkDelete, XK_Delete},
    {kVkNumpad0 + 0, XK_KP_0},
    {kVkNumpad0 + 1, XK_KP_1},
    {kVkNumpad0 + 2, XK_KP_2},
    {kVkNumpad0 + 3, XK_KP_3},
    {kVkNumpad0 + 4, XK_KP_4},
    {kVkNumpad0 + 5, XK_KP_5},
    {kVkNumpad0 + 6, XK_KP_6},
    {kVkNumpad0 + 7, XK_KP_7},
    {kVkNumpad0 + 8, XK_KP_8},
    {kVkNumpad0 + 9, XK_KP_9},
}};

// VkKeyScan's high byte.
constexpr int kScanShift = 1;
constexpr int kScanCtrl = 2;

// How long a spare key's binding is left alone after its last key event: longer than a
// client that is slow to read its events (up to 200 ms behind) takes to look it up.
constexpr auto kSpareKeyHold = std::chrono::milliseconds(250);

using Clock = std::chrono::steady_clock;

class X11Keyboard final : public KeyboardApi {
 public:
  X11Keyboard(std::unique_ptr<X11Connection> connection, int xkbEventBase);
  ~X11Keyboard() override;
  X11Keyboard(const X11Keyboard&) = delete;
  X11Keyboard& operator=(const X11Keyboard&) = delete;

  // False when the server's keyboard map cannot be read.
  bool Start();

  void KeyEvent(uint8_t vk, uint8_t scan, uint32_t flags) override;
  uint32_t MapVirtualKey(uint32_t vk) override;
  int16_t VkKeyScan(char c) override;
  std::string_view Name() const override { return "X11 (XTest)"; }
  bool TypesByCode() const override { return false; }
  std::string Failure() const override;
  std::string Ready() override;
  bool Lost() const override { return connection_->Lost(); }

 private:
  // What a virtual key stands for. Handed out while `sym` is set.
  struct VirtualKey {
    KeySym sym = NoSymbol;
    KeyCode code = 0;     // 0: no layout key has `sym`; it is typed on a spare key
    bool level3 = false;  // hold the third-level key around it
    bool fixed = false;
    KeyCode pressed = 0;  // the key its key-down pressed, for its key-up
  };
  // A key with no keysym in the layout, lent to characters the layout lacks.
  struct SpareKey {
    KeyCode code;
    KeySym bound;
    Clock::time_point lastUse;  // its last key event; the epoch when never used
  };

  void ReadNotifications();
  bool Reload();
  std::vector<KeyCode> SpareCodes() const;
  uint8_t VirtualKeyFor(const VirtualKey& wanted);
  KeyCode LendSpareKey(KeySym sym);
  void MarkSpareUsed(KeyCode code);
  void Fake(KeyCode code, bool down);
  Display* XDisplay() const { return connection_->Get(); }

  std::unique_ptr<X11Connection> connection_;
  int xkbEventBase_;
  int group_ = 0;
  bool stale_ = true;
  X11Keymap keymap_;
  std::array<VirtualKey, 256> keys_{};
  // VkKeyScan's answer per byte, 0 until asked; cleared with the map it was computed from.
  std::array<int16_t, 256> answers_{};
  std::vector<SpareKey> spares_;
  int nextDynamic_ = 1;
};

X11Keyboard::X11Keyboard(std::unique_ptr<X11Connection> connection, int xkbEventBase)
    : connection_(std::move(connection)), xkbEventBase_(xkbEventBase) {
  for (const auto& fixed : kFixedKeys) {
    keys_[fixed.vk].sym = fixed.sym;
    keys_[fixed.vk].fixed = true;
  }
}

bool X11Keyboard::Start() {
  Display* display = XDisplay();
  // Layout changes (setxkbmap, a group switch) arrive as events; without them the cached map
  // would type the old layout's keys.
  constexpr unsigned kMapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
  XkbSelectEvents(display, XkbUseCoreKbd, kMapEvents, kMapEvents);
  XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask,
                        XkbGroupStateMask);
  XkbStateRec state{};
  if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) group_ = state.group;
  return Reload();
}

X11Keyboard::~X11Keyboard() {
  if (Lost()) return;
  // Give the spare keys back empty, unless a new layout has replaced them meanwhile, once the
  // clients have had the time to read the last characters typed on them.
  ReadNotifications();
  if (stale_) Reload();
  Clock::time_point lastUse{};
  for (const auto& spare : spares_) lastUse = std::max(lastUse, spare.lastUse);
  std::this_thread::sleep_until(lastUse + kSpareKeyHold);
  KeySym none = NoSymbol;
  for (const auto& spare : spares_) {
    if (spare.bound != NoSymbol) XChangeKeyboardMapping(XDisplay(), spare.code, 1, &none, 1);
  }
  XSync(XDisplay(), False);
}

std::string X11Keyboard::Failure() const {
  if (!Lost()) return {};
  return ErrorMessage(err::kKeyboardDisplayLost) + " (" + connection_->Name() + ")";
}

std::string X11Keyboard::Ready() {
  if (!Lost()) XSync(XDisplay(), False);
  return Failure();
}

void X11Keyboard::ReadNotifications() {
  Display* display = XDisplay();
  while (!connection_->Lost() && XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      stale_ = true;
    } else if (event.type == xkbEventBase_) {
      const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
      if (xkb.any.xkb_type == XkbStateNotify) {
        if (xkb.state.group != group_) stale_ = true;
        group_ = xkb.state.group;
      } else {
        stale_ = true;
      }
    }
  }
}

bool X11Keyboard::Reload() {
  if (!keymap_.Load(XDisplay(), group_)) return false;
  stale_ = false;
  // Spare keys: every key without keysyms, and the ones still holding what we bound to them.
  std::vector<SpareKey> spares;
  for (int code = keymap_.MinKeycode(); code <= keymap_.MaxKeycode(); ++code) {
    const auto key = static_cast<KeyCode>(code);
    const auto old = std::find_if(spares_.begin(), spares_.end(),
                                  [key](const SpareKey& s) { return s.code == key; });
    if (old != spares_.end() && old->bound != NoSymbol && keymap_.FirstSymbol(key) == old->bound) {
      spares.push_back(*old);
    } else if (keymap_.IsEmpty(key)) {
      spares.push_back({key, NoSymbol, {}});
    }
  }
  spares_ = std::move(spares);
  answers_.fill(0);
  const auto spareCodes = SpareCodes();
  for (auto& key : keys_) {
    if (!key.fixed) {
      key = VirtualKey{};
    } else if (auto stroke = keymap_.FindStroke(key.sym, key.sym, spareCodes)) {
      key.code = stroke->code;
    } else {
      key.code = keymap_.FindKey(key.sym);  // e.g. KP_0, which needs NumLock
    }
  }
  return true;
}

std::vector<KeyCode> X11Keyboard::SpareCodes() const {
  std::vector<KeyCode> codes;
  for (const auto& spare : spares_) codes.push_back(spare.code);
  return codes;
}

int16_t X11Keyboard::VkKeyScan(char c) {
  ReadNotifications();
  if (Lost()) return -1;
  if (stale_) Reload();
  const auto byte = static_cast<uint8_t>(c);
  if (answers_[byte] != 0) return answers_[byte];
  const CharKey key = KeyForByte(byte);
  const KeySym alt = key.control ? key.keysym : UnicodeKeysym(byte);
  VirtualKey wanted{.sym = key.keysym};
  int high = key.control ? kScanCtrl : 0;
  if (auto stroke = keymap_.FindStroke(key.keysym, alt, SpareCodes())) {
    wanted.code = stroke->code;
    wanted.level3 = stroke->level3;
    if (stroke->shift) high |= kScanShift;
  } else if (spares_.empty()) {
    return -1;  // nothing can produce it on this server
  }
  answers_[byte] = static_cast<int16_t>((high << 8) | VirtualKeyFor(wanted));
  return answers_[byte];
}

// The handle for `wanted`: the one already handed out for the same key (or, for a spare-key
// character, the same keysym), else a new one; when all are taken, the oldest is reused.
uint8_t X11Keyboard::VirtualKeyFor(const VirtualKey& wanted) {
  const auto same = [&wanted](const VirtualKey& key) {
    if (key.sym == NoSymbol) return false;
    if (wanted.code != 0) return key.code == wanted.code && key.level3 == wanted.level3;
    return key.code == 0 && key.sym == wanted.sym;
  };
  const auto found = std::find_if(keys_.begin(), keys_.end(), same);
  if (found != keys_.end()) return static_cast<uint8_t>(found - keys_.begin());

  // Handles 1..254: 0 is no key, and a high byte of 0 with 255 must not read as -1 anywhere.
  constexpr int kHandles = 254;
  int chosen = 0;
  for (int n = 0; n < kHandles && chosen == 0; ++n) {
    const int vk = 1 + (nextDynamic_ - 1 + n) % kHandles;
    if (!keys_[vk].fixed && keys_[vk].sym == NoSymbol) chosen = vk;
  }
  for (int n = 0; n < kHandles && chosen == 0; ++n) {
    const int vk = 1 + (nextDynamic_ - 1 + n) % kHandles;
    if (!keys_[vk].fixed) chosen = vk;
  }
  nextDynamic_ = 1 + chosen % kHandles;
  keys_[chosen] = wanted;
  for (auto& answer : answers_) {
    if ((answer & 0xFF) == chosen) answer = 0;  // answers naming a reused handle are void
  }
  return static_cast<uint8_t>(chosen);
}

// A spare key producing `sym`: the one that already does, else the least recently used one,
// bound anew once its hold has passed (waiting for it if need be). The server must have the
// new binding before the key event, hence the sync.
KeyCode X11Keyboard::LendSpareKey(KeySym sym) {
  if (spares_.empty()) return 0;
  auto spare = std::find_if(spares_.begin(), spares_.end(),
                            [sym](const SpareKey& s) { return s.bound == sym; });
  if (spare == spares_.end()) {
    spare = std::min_element(
        spares_.begin(), spares_.end(),
        [](const SpareKey& a, const SpareKey& b) { return a.lastUse < b.lastUse; });
    std::this_thread::sleep_until(spare->lastUse + kSpareKeyHold);
    // Both levels carry the keysym, so that X never derives a lower-case first level from it.
    KeySym syms[2] = {sym, sym};
    XChangeKeyboardMapping(XDisplay(), spare->code, 2, syms, 1);
    XSync(XDisplay(), False);
    spare->bound = sym;
  }
  spare->lastUse = Clock::now();
  return spare->code;
}

void X11Keyboard::MarkSpareUsed(KeyCode code) {
  for (auto& spare : spares_) {
    if (spare.code == code) spare.lastUse = Clock::now();
  }
}

void X11Keyboard::Fake(KeyCode code, bool down) {
  XTestFakeKeyEvent(XDisplay(), code, down ? True : False, CurrentTime);
}

void X11Keyboard::KeyEvent(uint8_t vk, uint8_t /*scan*/, uint32_t flags) {
  VirtualKey& key = keys_[vk];
  if (key.sym == NoSymbol || Lost()) return;  // a handle this keyboard never gave out
  if ((flags & kKeyEventKeyUp) == 0) {
    key.pressed = key.code != 0 ? key.code : LendSpareKey(key.sym);
    if (key.pressed == 0) return;
    if (key.level3) Fake(keymap_.Level3Key(), true);
    Fake(key.pressed, true);
  } else {
    if (key.pressed == 0) return;
    Fake(key.pressed, false);
    if (key.level3) Fake(keymap_.Level3Key(), false);
    if (key.code == 0) MarkSpareUsed(key.pressed);
    key.pressed = 0;
  }
  XFlush(XDisplay());
}

uint32_t X11Keyboard::MapVirtualKey(uint32_t vk) { return vk < keys_.size() ? keys_[vk].code : 0; }

SystemKeyboard Unavailable(int code, const std::string& detail = {}) {
  std::string text = ErrorMessage(code);
  if (!detail.empty()) text += " " + detail;
  return {nullptr, std::move(text), code};
}

}  // namespace

SystemKeyboard OpenX11Keyboard() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return Unavailable(err::kKeyboardNoDisplay);
  std::unique_ptr<X11Connection> connection = X11Connection::Open(name);
  if (!connection) return Unavailable(err::kKeyboardDisplayUnavailable, name);
  // A server that goes away while it is being asked is one that could not be reached.
  const auto missing = [&connection, name](int code) {
    return Unavailable(connection->Lost() ? err::kKeyboardDisplayUnavailable : code, name);
  };
  Display* display = connection->Get();
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    return missing(err::kKeyboardNoXTest);
  }
  int opcode = 0, xkbEvent = 0, xkbError = 0;
  major = XkbMajorVersion;
  minor = XkbMinorVersion;
  if (!XkbQueryExtension(display, &opcode, &xkbEvent, &xkbError, &major, &minor)) {
    return missing(err::kKeyboardNoXkb);
  }
  const X11Connection& opened = *connection;
  auto keyboard = std::make_unique<X11Keyboard>(std::move(connection), xkbEvent);
  if (!keyboard->Start()) {
    return Unavailable(opened.Lost() ? err::kKeyboardDisplayUnavailable : err::kKeyboardNoXkb,
                       name);
  }
  return {std::move(keyboard), {}};
}

}  // namespace qv
