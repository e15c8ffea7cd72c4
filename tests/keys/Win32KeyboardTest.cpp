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

}  // namespace
}  // namespace qv
