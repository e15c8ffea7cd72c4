// The Win32 keyboard's layout lookups answer as the system does. (No <windows.h> here: its
// MapVirtualKey and VkKeyScan macros would rename the KeyboardApi calls under test.)
#include <gtest/gtest.h>

#include "keys/SystemKeyboard.h"

namespace qv {
namespace {

TEST(Win32Keyboard, LayoutLookupsAnswerLikeTheSystem) {
  SystemKeyboard keyboard = OpenSystemKeyboard();
  ASSERT_NE(keyboard.api, nullptr) << keyboard.error;
  // VkKeyScan: virtual key in the low byte, shift state (1 Shift) in the high byte.
  EXPECT_EQ(keyboard.api->VkKeyScan('a'), 'A');
  EXPECT_EQ(keyboard.api->VkKeyScan('A'), 0x100 | 'A');
  EXPECT_EQ(keyboard.api->VkKeyScan('7'), '7');
  EXPECT_NE(keyboard.api->MapVirtualKey('A'), 0u);
  EXPECT_NE(keyboard.api->MapVirtualKey(kVkReturn), 0u);
}

// NUL and the five bytes Windows-1252 leaves undefined stand for no character: they are never
// sent as one (VK_PACKET, 0xE7), whatever key the layout has or lacks for them.
TEST(Win32Keyboard, BytesWithoutACharacterAreNotSentAsCharacters) {
  SystemKeyboard keyboard = OpenSystemKeyboard();
  ASSERT_NE(keyboard.api, nullptr) << keyboard.error;
  for (const char byte : {'\x00', '\x81', '\x8D', '\x8F', '\x90', '\x9D'}) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(byte)));
    EXPECT_NE(keyboard.api->VkKeyScan(byte) & 0xFF, 0xE7);
  }
}

}  // namespace
}  // namespace qv
