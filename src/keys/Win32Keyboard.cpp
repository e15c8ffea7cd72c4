// The keyboard on Windows: the three user32 calls, passed through unchanged.
// Thread: UI thread only.
#include <memory>

#include "keys/SystemKeyboard.h"

namespace qv {
namespace {

// Defined below <windows.h>, whose MapVirtualKey/VkKeyScan macros would otherwise rename the
// methods of KeyboardApi in this file.
void PostKeyEvent(uint8_t vk, uint8_t scan, uint32_t flags);
uint32_t ScanCodeOf(uint32_t vk);
int16_t LayoutKeyOf(char c);

class Win32Keyboard final : public KeyboardApi {
 public:
  void KeyEvent(uint8_t vk, uint8_t scan, uint32_t flags) override {
    PostKeyEvent(vk, scan, flags);
  }
  uint32_t MapVirtualKey(uint32_t vk) override { return ScanCodeOf(vk); }
  int16_t VkKeyScan(char c) override { return LayoutKeyOf(c); }
};

}  // namespace

SystemKeyboard OpenSystemKeyboard() { return {std::make_unique<Win32Keyboard>(), {}}; }

}  // namespace qv

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace qv {
namespace {

void PostKeyEvent(uint8_t vk, uint8_t scan, uint32_t flags) {
  keybd_event(vk, scan, static_cast<DWORD>(flags), 0);
}

uint32_t ScanCodeOf(uint32_t vk) { return MapVirtualKeyA(vk, MAPVK_VK_TO_VSC); }

int16_t LayoutKeyOf(char c) { return VkKeyScanA(c); }

}  // namespace
}  // namespace qv
