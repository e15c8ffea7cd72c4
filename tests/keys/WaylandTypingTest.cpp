// Typing on a Wayland desktop through the compositor's virtual keyboard: the keymap uploaded
// (checked with xkbcommon, no compositor needed), then real typing into wev under a headless
// sway of the test's own. Where sway cannot start the typing tests skip and say why.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "common/Cp1252.h"
#include "common/ErrorCodes.h"
#include "config/AppSettings.h"
#include "keys/CharKeysym.h"
#include "keys/Keystrokes.h"
#include "keys/OnDemandKeyboard.h"
#include "keys/VirtualKeymap.h"
#include "keys/WaylandKeyboard.h"
#include "link/RecordDelivery.h"
#include "support/HeadlessSway.h"
#include "support/RecordingUi.h"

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
// loses the first keys.
class WaylandTyping : public testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    sway_ = test::HeadlessSway::Start(reason);
    if (!sway_) GTEST_SKIP() << reason;
    held_ = OpenWaylandKeyboard();
    ASSERT_NE(held_.api, nullptr) << held_.error;
    ASSERT_TRUE(sway_->StartWev(reason)) << reason;
    keyboard_ = OpenWaylandKeyboard();
    ASSERT_NE(keyboard_.api, nullptr) << keyboard_.error;
  }

  std::unique_ptr<test::HeadlessSway> sway_;
  SystemKeyboard held_;
  SystemKeyboard keyboard_;
};

// What wev reports for typed bytes: the text of each key, Return as CR, Ctrl+letter as the
// control code.
std::string AsReported(const std::string& bytes) { return Cp1252ToUtf8(bytes); }

TEST_F(WaylandTyping, EveryCharacterInOneBurstArrivesExactly) {
  std::string text;
  for (int b = 0x20; b < 256; ++b) {
    if (b != 0x7F) text += static_cast<char>(b);
  }
  text += "\r\t\x01";
  TypeText(*keyboard_.api, text);
  const std::string expected = AsReported(text);
  EXPECT_EQ(sway_->Typed(text.size(), 20s), expected);
}

AppSettings PacedSettings(const char* mode) {
  AppSettings settings;
  settings.Modo = mode;
  settings.Intercar = 3;
  settings.Record = 50;
  settings.OgniXcar = 4;
  settings.Preamble1 = ']';
  settings.Preamble2 = settings.Preamble3 = -1;
  settings.Postamble1 = '\r';
  settings.Postamble2 = settings.Postamble3 = -1;
  settings.Character1 = ';';
  settings.Substitute1 = '\t';
  settings.Character2 = settings.Character3 = settings.Character4 = settings.Character5 = -1;
  return settings;
}

// The keyboard emulation and reader modes of record delivery, as on X11: substitution,
// prefix and suffix, Enter, and characters that no common layout has.
TEST_F(WaylandTyping, RecordsArriveWholeAndInOrder) {
  const struct {
    const char* mode;
    bool reader;
    std::string input;
    std::string typed;
  } cases[] = {
      {kModeKeyboard, false, "A001;12,50\r\xE9\x80 ok;\r", "A001\t12,50\r\xE9\x80 ok\t\r"},
      {kModeReader, false, "ignored in reader mode", ""},
      {kModeReader, true, "8001234567890", "]8001234567890\r"},
      {kModeReader, true, "\xD1\xBF\x89\x9F\x88\xA7@{}", "]\xD1\xBF\x89\x9F\x88\xA7@{}\r"},
  };
  std::string all;
  for (const auto& c : cases) {
    const AppSettings settings = PacedSettings(c.mode);
    test::RecordingUi ui;
    RecordDelivery delivery(settings, ui, keyboard_.api.get(), {});
    if (c.reader) {
      delivery.DeliverReaderString(c.input);
    } else {
      delivery.DeliverData(c.input);
    }
    all += c.typed;
    EXPECT_EQ(sway_->Typed(all.size(), 5s), AsReported(all)) << c.mode << ": " << c.input;
    if (!c.typed.empty()) {
      ASSERT_FALSE(ui.status.empty());
      EXPECT_EQ(ui.status.front(), " Digitazione tramite Wayland (zwp_virtual_keyboard_v1)");
    }
  }
}

// The compositor crashes under the keyboard: whether a key or the check before a record finds
// it, the keyboard is lost and says so, and the program goes on. A keyboard opened on demand
// comes back with the compositor and types into the window that appears then.
TEST_F(WaylandTyping, ACompositorThatCrashesIsALossAndTheKeyboardComesBackWithIt) {
  const std::string name = std::getenv("WAYLAND_DISPLAY");
  const std::string lost = ErrorMessage(err::kKeyboardWaylandLost) + " (" + name + ")";
  OnDemandKeyboard keyboard(OpenWaylandKeyboard);
  ASSERT_EQ(keyboard.Ready(), "");
  sway_->Crash();
  TypeText(keyboard, "a");
  EXPECT_EQ(keyboard.Failure(), lost);
  EXPECT_TRUE(keyboard.Lost());
  EXPECT_EQ(keyboard_.api->Ready(), lost);
  EXPECT_EQ(keyboard.Ready(), ErrorMessage(err::kKeyboardWaylandUnavailable) + " (" + name + ")");

  std::string reason;
  ASSERT_TRUE(sway_->Restart(reason)) << reason;
  held_ = OpenWaylandKeyboard();
  ASSERT_NE(held_.api, nullptr) << held_.error;
  ASSERT_TRUE(sway_->StartWev(reason)) << reason;
  EXPECT_EQ(keyboard.Ready(), "");
  TypeText(keyboard, "b");
  EXPECT_EQ(sway_->Typed(1, 5s), "b");
}

}  // namespace
}  // namespace qv
