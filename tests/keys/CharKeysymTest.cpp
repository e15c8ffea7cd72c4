// The keysym each Windows-1252 byte is typed with. Rows are the ones where a slip would type
// the wrong character: control codes, and the 0x80..0x9F block where X names differ.
#include "keys/CharKeysym.h"

#define XK_PUBLISHING  // endash, trademark, the low quotes
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(KeyForByte, ControlCodesAndTheWindowsBlock) {
  const struct {
    uint8_t byte;
    CharKey key;
  } cases[] = {
      {13, {XK_Return, false}},
      {9, {XK_Tab, false}},
      {8, {XK_BackSpace, false}},
      {27, {XK_Escape, false}},
      {127, {XK_Delete, false}},
      {1, {XK_a, true}},
      {10, {XK_j, true}},
      {26, {XK_z, true}},
      {0, {XK_at, true}},
      {28, {XK_backslash, true}},
      {31, {XK_underscore, true}},
      {' ', {XK_space, false}},
      {'~', {XK_asciitilde, false}},
      {0xA0, {XK_nobreakspace, false}},
      {0xE9, {XK_eacute, false}},
      {0xFF, {XK_ydiaeresis, false}},
      {0x80, {XK_EuroSign, false}},
      {0x84, {XK_doublelowquotemark, false}},
      {0x8A, {XK_Scaron, false}},
      {0x8C, {XK_OE, false}},
      {0x96, {XK_endash, false}},
      {0x99, {XK_trademark, false}},
      {0x9F, {XK_Ydiaeresis, false}},
      // No named keysym: the Unicode one.
      {0x88, {0x10002C6, false}},
      {0x8B, {0x1002039, false}},
      {0x81, {0x1000081, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyForByte(c.byte), c.key) << "byte " << int(c.byte);
  }
}

TEST(UnicodeKeysym, IsTheCodePointInTheUnicodeRange) {
  EXPECT_EQ(UnicodeKeysym(0x80), 0x10020ACu);
  EXPECT_EQ(UnicodeKeysym(0xE9), 0x10000E9u);
}

}  // namespace
}  // namespace qv
