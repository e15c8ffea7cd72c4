#pragma once
// The three platform calls the keystroke synthesizer needs, in the shape of the Windows calls
// (the Win32 backend passes them straight through):
//
//   KeyEvent(vk, scan, flags)   one key event (keybd_event); flags: kKeyEventExtended,
//                               kKeyEventKeyUp
//   MapVirtualKey(vk)           virtual key -> scan code (MapVirtualKeyA, MAPVK_VK_TO_VSC)
//   VkKeyScan(c)                layout lookup of the Windows-1252 byte c: virtual key in the
//                               low byte, shift state in the high byte (1 Shift, 2 Ctrl,
//                               4 Alt); -1 when nothing can type c. A backend that can send a
//                               character the layout lacks answers a spare key for it (a
//                               spare keycode on X11, VK_PACKET with the character on Windows)
//   TypesByCode()               whether Alt + the keypad digits of a byte types it, the last
//                               resort for a byte without a key (on Windows: NUL and the bytes
//                               Windows-1252 leaves undefined; false on X11)
//
//   Name()                      what the keys go through, for the status log ("X11 (XTest)");
//                               empty where there is nothing to tell (tests)
//   Failure()                   why nothing can be typed (a keyboard opened on demand could
//                               not be opened, the desktop ended the keyboard's session, or
//                               the connection to the desktop was lost), for the status log;
//                               empty while it works
//   Ready()                     asked before each text is typed: checks that the desktop is
//                               still there (a round trip where the backend has a connection),
//                               opens a keyboard opened on demand, or opens it anew when the
//                               one in use was lost; then Failure()
//   Lost()                      the connection to the desktop went away (the X server, the
//                               compositor or the session bus ended): unlike a refusal, a
//                               keyboard opened anew may work once the desktop is back
//
// Backends: X11 (XTest), Wayland (virtual keyboard) and the desktop portal on Linux, Win32 on
// Windows, and a recording one for tests. Thread: UI thread only.
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline constexpr uint32_t kKeyEventExtended = 1;
inline constexpr uint32_t kKeyEventKeyUp = 2;

// Named apart from the VK_ macros of <windows.h>, so any file may include both.
inline constexpr uint16_t kVkBack = 8;
inline constexpr uint16_t kVkTab = 9;
inline constexpr uint16_t kVkReturn = 13;
inline constexpr uint16_t kVkShift = 16;
inline constexpr uint16_t kVkControl = 17;
inline constexpr uint16_t kVkMenu = 18;
inline constexpr uint16_t kVkEscape = 27;
inline constexpr uint16_t kVkDelete = 46;
inline constexpr uint16_t kVkNumpad0 = 96;

class KeyboardApi {
 public:
  virtual ~KeyboardApi() = default;

  virtual void KeyEvent(uint8_t vk, uint8_t scan, uint32_t flags) = 0;
  virtual uint32_t MapVirtualKey(uint32_t vk) = 0;
  virtual int16_t VkKeyScan(char c) = 0;
  virtual std::string_view Name() const { return {}; }
  virtual bool TypesByCode() const { return true; }
  virtual std::string Failure() const { return {}; }
  virtual std::string Ready() { return Failure(); }
  virtual bool Lost() const { return false; }
};

}  // namespace qv
