// Typing on a Wayland desktop through the compositor's virtual keyboard: the keymap uploaded
// (checked with xkbcommon, no compositor needed), then real typing into wev under a headless
// sway of the test's own. Where sway cannot start the typing tests skip and say why.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "RecordDeliveryTyping.h"
#include "common/Cp1252.h"
#include "common/ErrorCodes.h"
#include "keys/CharKeysym.h"
#include "keys/Keystrokes.h"
#include "keys/OnDemandKeyboard.h"
#include "keys/VirtualKeymap.h"
#include "keys/WaylandKeyboard.h"
#include "support/DesktopTest.h"
#include "support/HeadlessSway.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// Every byte the synthesizer may type: control codes, ASCII, and the upper half.
std::string EveryByte() {
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(VirtualKeymap, CompilesAndEachByteKeyProducesItsKeysym) {
  const VirtualKeymap keymap;
  std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
      xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES |
                                                     XKB_CONTEXT_NO_ENVIRONMENT_NAMES)),
      xkb_context_unref);
  std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> compiled(
      xkb_keymap_new_from_string(context.get(), keymap.Text().c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                 XKB_KEYMAP_COMPILE_NO_FLAGS),
      xkb_keymap_unref);
  ASSERT_NE(compiled, nullptr) << keymap.Text();
  std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(compiled.get()),
                                                               xkb_state_unref);
  for (const char c : EveryByte()) {
    const auto byte = static_cast<uint8_t>(c);
    const int16_t answer = keymap.KeyFor(byte);
    ASSERT_NE(answer, -1) << "no key for byte " << int(byte);
    const CharKey wanted = KeyForByte(byte);
    EXPECT_EQ(answer >> 8, wanted.control ? 2 : 0) << "byte " << int(byte);
    const auto vk = static_cast<uint8_t>(answer & 0xFF);
    const xkb_keycode_t code = VirtualKeymap::EvdevCode(vk) + 8;
    EXPECT_EQ(xkb_state_key_get_one_sym(state.get(), code), wanted.keysym) << "byte " << int(byte);
  }
  // Ctrl must really be a modifier, or Ctrl+letter would type the letter.
  const xkb_keycode_t ctrl = VirtualKeymap::EvdevCode(kVkControl) + 8;
  xkb_state_update_key(state.get(), ctrl, XKB_KEY_DOWN);
  EXPECT_EQ(xkb_state_mod_name_is_active(state.get(), XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE),
            1);
  // The mask sent with the modifiers request is the one the keymap gives that key.
  EXPECT_EQ(xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED),
            VirtualKeymap::ModifierMask(kVkControl));
}

// A headless sway with wev focused, and the program's keyboard open on it. A second virtual
// keyboard is held for the test's life, opened before wev: sway 1.7 gives windows that appear
// while no virtual keyboard exists no keymap, and a window that was there before any keyboard
// loses the first keys. Where sway cannot start the test skips and says why.
class WaylandDesktop {
 public:
  static constexpr const char* kInterface = "Wayland (zwp_virtual_keyboard_v1)";
  // What wev reports for typed bytes: the text of each key, Return as CR, Ctrl+letter as the
  // control code.
  static std::string Reported(const std::string& bytes) { return Cp1252ToUtf8(bytes); }

  void Open() {
    std::string reason;
    sway = test::HeadlessSway::Start(reason);
    if (!sway) GTEST_SKIP() << reason;
    held = OpenWaylandKeyboard();
    ASSERT_NE(held.api, nullptr) << held.error;
    ASSERT_TRUE(sway->StartWev(reason)) << reason;
    keyboard = OpenWaylandKeyboard();
    ASSERT_NE(keyboard.api, nullptr) << keyboard.error;
  }
  KeyboardApi* Keyboard() { return keyboard.api.get(); }
  std::string Typed(size_t count, std::chrono::milliseconds timeout) {
    return sway->Typed(count, timeout);
  }

  std::unique_ptr<test::HeadlessSway> sway;
  SystemKeyboard held;
  SystemKeyboard keyboard;
};

// Record delivery's modes, as on X11 (RecordDeliveryTyping.h).
INSTANTIATE_TYPED_TEST_SUITE_P(Wayland, RecordDeliveryTyping, WaylandDesktop);

using WaylandTyping = test::DesktopTest<WaylandDesktop>;

TEST_F(WaylandTyping, EveryCharacterInOneBurstArrivesExactly) {
  std::string text;
  for (int b = 0x20; b < 256; ++b) {
    if (b != 0x7F) text += static_cast<char>(b);
  }
  text += "\r\t\x01";
  TypeText(*desktop_.keyboard.api, text);
  const std::string expected = WaylandDesktop::Reported(text);
  EXPECT_EQ(desktop_.sway->Typed(text.size(), 20s), expected);
}

// The compositor crashes under the keyboard: whether a key or the check before a record finds
// it, the keyboard is lost and says so, and the program goes on. A keyboard opened on demand
// comes back with the compositor and types into the window that appears then.
TEST_F(WaylandTyping, ACompositorThatCrashesIsALossAndTheKeyboardComesBackWithIt) {
  const std::string name = std::getenv("WAYLAND_DISPLAY");
  const std::string lost = ErrorMessage(err::kKeyboardWaylandLost) + " (" + name + ")";
  OnDemandKeyboard keyboard(OpenWaylandKeyboard);
  ASSERT_EQ(keyboard.Ready(), "");
  desktop_.sway->Crash();
  TypeText(keyboard, "a");
  EXPECT_EQ(keyboard.Failure(), lost);
  EXPECT_TRUE(keyboard.Lost());
  EXPECT_EQ(desktop_.keyboard.api->Ready(), lost);
  EXPECT_EQ(keyboard.Ready(), ErrorMessage(err::kKeyboardWaylandUnavailable) + " (" + name + ")");

  std::string reason;
  ASSERT_TRUE(desktop_.sway->Restart(reason)) << reason;
  desktop_.held = OpenWaylandKeyboard();
  ASSERT_NE(desktop_.held.api, nullptr) << desktop_.held.error;
  ASSERT_TRUE(desktop_.sway->StartWev(reason)) << reason;
  EXPECT_EQ(keyboard.Ready(), "");
  TypeText(keyboard, "b");
  EXPECT_EQ(desktop_.sway->Typed(1, 5s), "b");
}

}  // namespace
}  // namespace qv
