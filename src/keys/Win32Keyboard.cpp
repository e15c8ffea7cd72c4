// The keyboard on Windows: key events through keybd_event, layout lookups in the active
// keyboard layout, and exact characters where the layout has no key for them.
//
// Records are Windows-1252 bytes, whatever the system's ANSI code page. VkKeyScan looks up the
// byte's character (VkKeyScanW), so a character the layout has is typed on its key with its
// modifiers, as a user would type it, and applications that read keys rather than characters
// see real keys wherever there are any. A character the layout lacks, or has only on a dead
// key, is answered with VK_PACKET, Windows' virtual key for a character sent as such: the key
// events that follow for it go out through SendInput as KEYEVENTF_UNICODE events carrying that
// character. Those arrive exact on any layout and in any code page, where Alt + keypad digits
// depend on the OEM code page (and under Wine type nothing at all).
// A byte that stands for no character (NUL and the five Windows-1252 leaves undefined) keeps
// the ANSI lookup (VkKeyScanA) and, with no key for it, Alt + keypad digits.
// Thread: UI thread only.
#include <memory>
#include <optional>

#include "common/Cp1252.h"
#include "keys/SystemKeyboard.h"

namespace qv {
namespace {

// Defined below <windows.h>, whose MapVirtualKey/VkKeyScan macros would otherwise rename the
// methods of KeyboardApi in this file.
void PostKeyEvent(uint8_t vk, uint8_t scan, uint32_t flags);
void PostCharEvent(char16_t character, bool keyUp);
uint32_t ScanCodeOf(uint32_t vk);
int16_t LayoutKeyOfByte(char c);
int16_t LayoutKeyOfChar(char16_t character);

constexpr uint8_t kVkPacket = 0xE7;

// Whether a layout lookup names a key that Shift, Ctrl and Alt are enough to type: no answer
// (-1) and the layouts' other shift states (Kana, OEM-specific) are not.
bool PressableKey(int16_t key) {
  return key != -1 && ((static_cast<uint16_t>(key) >> 8) & ~7u) == 0;
}

// Windows-1252 maps its undefined bytes onto the C1 controls of the same value; its defined
// bytes 0x80-0x9F map far above.
bool StandsForNoCharacter(uint8_t byte, char32_t character) {
  return byte == 0 || (character >= 0x80 && character < 0xA0);
}

class Win32Keyboard final : public KeyboardApi {
 public:
  void KeyEvent(uint8_t vk, uint8_t scan, uint32_t flags) override {
    if (vk == kVkPacket && packetChar_) {
      PostCharEvent(*packetChar_, (flags & kKeyEventKeyUp) != 0);
    } else {
      PostKeyEvent(vk, scan, flags);
    }
  }

  uint32_t MapVirtualKey(uint32_t vk) override { return ScanCodeOf(vk); }

  int16_t VkKeyScan(char c) override {
    packetChar_.reset();
    const auto byte = static_cast<uint8_t>(c);
    const char32_t character = Cp1252ToUnicode(byte);
    if (StandsForNoCharacter(byte, character)) return LayoutKeyOfByte(c);
    const int16_t key = LayoutKeyOfChar(static_cast<char16_t>(character));
    if (PressableKey(key)) return key;
    packetChar_ = static_cast<char16_t>(character);
    return kVkPacket;
  }

 private:
  // The character the VK_PACKET key events carry: the last one looked up, when the layout had
  // no key for it (the synthesizer presses the key it was given right after the lookup).
  std::optional<char16_t> packetChar_;
};

}  // namespace

// Windows needs no approval to type, so there is no token to keep per INI.
SystemKeyboard OpenSystemKeyboard(std::string_view /*configKey*/) {
  return {std::make_unique<Win32Keyboard>(), {}};
}

}  // namespace qv

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace qv {
namespace {

void PostKeyEvent(uint8_t vk, uint8_t scan, uint32_t flags) {
  keybd_event(vk, scan, static_cast<DWORD>(flags), 0);
}

// Queued like keybd_event's events, with no answer awaited: SendInput returns 0 only while
// another thread blocks all input, and says nothing when a window of higher integrity refuses
// it; where typed text goes is the focused window's business.
void PostCharEvent(char16_t character, bool keyUp) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = character;
  input.ki.dwFlags = KEYEVENTF_UNICODE | (keyUp ? KEYEVENTF_KEYUP : 0);
  SendInput(1, &input, sizeof input);
}

uint32_t ScanCodeOf(uint32_t vk) { return MapVirtualKeyA(vk, MAPVK_VK_TO_VSC); }

int16_t LayoutKeyOfByte(char c) { return VkKeyScanA(c); }

// A dead key (the ^ of German and French layouts) types nothing when pressed: it waits to
// accent the next character. So a printable character's key counts only when pressing it, with
// its modifiers, types that very character; the lookup leaves the keyboard's state alone (flag
// 4, no dead key kept pending).
int16_t LayoutKeyOfChar(char16_t character) {
  const SHORT key = VkKeyScanW(static_cast<WCHAR>(character));
  if (character < 0x20 || !PressableKey(key)) return key;
  BYTE state[256] = {};
  const unsigned shift = HIBYTE(key);
  if (shift & 1) state[VK_SHIFT] = 0x80;
  if (shift & 2) state[VK_CONTROL] = 0x80;
  if (shift & 4) state[VK_MENU] = 0x80;
  WCHAR typed[4] = {};
  const UINT vk = LOBYTE(key);
  const int count = ToUnicodeEx(vk, MapVirtualKeyW(vk, MAPVK_VK_TO_VSC), state, typed, 4, 4,
                                GetKeyboardLayout(0));
  return count == 1 && typed[0] == static_cast<WCHAR>(character) ? key : -1;
}

}  // namespace
}  // namespace qv
