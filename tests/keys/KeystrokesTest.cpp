// Exact key-event sequences of the synthesizer, over the recording keyboard (US layout,
// scan code = vk XOR 0x80 so that every event shows its own lookup).
#include "keys/Keystrokes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys/RecordingKeyboard.h"

namespace qv {
namespace {

RecordedKey Down(uint8_t vk, uint32_t flags = 0) {
  return {vk, static_cast<uint8_t>(vk ^ 0x80), flags};
}
RecordedKey Up(uint8_t vk, uint32_t flags = 0) {
  return {vk, static_cast<uint8_t>(vk ^ 0x80), flags | kKeyEventKeyUp};
}
std::vector<RecordedKey> Press(uint8_t vk) { return {Down(vk), Up(vk)}; }

std::vector<RecordedKey> Join(std::initializer_list<std::vector<RecordedKey>> parts) {
  std::vector<RecordedKey> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

constexpr uint8_t kQ = 'Q';
constexpr uint8_t kNumpad0 = kVkNumpad0;

struct TypeCase {
  const char* name;
  std::string text;
  std::vector<std::pair<char, int16_t>> layout;  // extra VkKeyScan answers
  std::vector<RecordedKey> expected;
};

class TypeTextTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TypeTextTest, SendsExactlyTheseEvents) {
  RecordingKeyboard keyboard;
  keyboard.layout = GetParam().layout;
  TypeText(keyboard, GetParam().text);
  EXPECT_EQ(keyboard.events, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, TypeTextTest,
    ::testing::Values(
        TypeCase{"EmptyTextSendsNothing", "", {}, {}},
        TypeCase{"LowerCaseLetterPlain", "a", {}, Press('A')},
        TypeCase{"UpperCaseLetterInsideShift",
                 "A",
                 {},
                 Join({{Down(kVkShift)}, Press('A'), {Up(kVkShift)}})},
        TypeCase{"CarriageReturnIsEnterAlone", "\r", {}, Press(kVkReturn)},
        // '@' on a German layout: VkKeyScan gives Ctrl+Alt+Q (0x0651).
        TypeCase{
            "CtrlAltPressedInTableOrderReleasedInReverse",
            "@",
            {{'@', 0x0651}},
            Join({{Down(kVkControl), Down(kVkMenu)}, Press(kQ), {Up(kVkMenu), Up(kVkControl)}})},
        TypeCase{"AllModifiersCtrlShiftAltThenReverse",
                 "@",
                 {{'@', 0x0751}},
                 Join({{Down(kVkControl), Down(kVkShift), Down(kVkMenu)},
                       Press(kQ),
                       {Up(kVkMenu), Up(kVkShift), Up(kVkControl)}})},
        TypeCase{"HighBitsBeyondShiftCtrlAltIgnored", "@", {{'@', 0x3851}}, Press(kQ)},
        // Byte 233 has no key: Alt held around keypad 0 2 3 3.
        TypeCase{"NoKeyTypedByCodeWithLeadingZero",
                 "\xE9",
                 {},
                 Join({{Down(kVkMenu)},
                       Press(kNumpad0 + 0),
                       Press(kNumpad0 + 2),
                       Press(kNumpad0 + 3),
                       Press(kNumpad0 + 3),
                       {Up(kVkMenu)}})},
        TypeCase{
            "CharactersInOrder",
            "aB\r",
            {},
            Join({Press('A'), {Down(kVkShift)}, Press('B'), {Up(kVkShift)}, Press(kVkReturn)})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypeCharByCodeTest, EveryByteGivesFourDigits) {
  const struct {
    uint8_t byte;
    int digits[4];
  } cases[] = {{0, {0, 0, 0, 0}}, {7, {0, 0, 0, 7}}, {65, {0, 0, 6, 5}}, {255, {0, 2, 5, 5}}};
  for (const auto& c : cases) {
    RecordingKeyboard keyboard;
    TypeCharByCode(keyboard, c.byte);
    const auto expected = Join({{Down(kVkMenu)},
                                Press(kNumpad0 + c.digits[0]),
                                Press(kNumpad0 + c.digits[1]),
                                Press(kNumpad0 + c.digits[2]),
                                Press(kNumpad0 + c.digits[3]),
                                {Up(kVkMenu)}});
    EXPECT_EQ(keyboard.events, expected) << "byte " << int(c.byte);
  }
}

// A byte the layout lacks goes by code where the keyboard types by code (Windows); where it
// does not (X), nothing is sent for it, the rest is typed, and the caller is told.
TEST(TypeTextTest, AByteNoKeyTypesIsReportedWhereCodesDoNotWork) {
  for (const bool byCode : {true, false}) {
    SCOPED_TRACE(byCode ? "types by code" : "no typing by code");
    RecordingKeyboard keyboard;
    keyboard.byCode = byCode;
    const bool all = TypeText(keyboard,
                              "a\xD1"
                              "b");
    EXPECT_EQ(all, byCode);
    const auto byCodeEvents = Join({{Down(kVkMenu)},
                                    Press(kNumpad0 + 0),
                                    Press(kNumpad0 + 2),
                                    Press(kNumpad0 + 0),
                                    Press(kNumpad0 + 9),
                                    {Up(kVkMenu)}});
    EXPECT_EQ(keyboard.events, byCode ? Join({Press('A'), byCodeEvents, Press('B')})
                                      : Join({Press('A'), Press('B')}));
  }
}

TEST(SendKeyTest, ExtendedFlagOnBothEventsOfTheKeyOnly) {
  RecordingKeyboard keyboard;
  constexpr uint8_t kDelete = kVkDelete;
  SendKey(keyboard, kDelete, kShiftBit, true);
  const std::vector<RecordedKey> expected{Down(kVkShift), Down(kDelete, kKeyEventExtended),
                                          Up(kDelete, kKeyEventExtended), Up(kVkShift)};
  EXPECT_EQ(keyboard.events, expected);
}

TEST(SendKeyTest, OnlyTheLowByteOfTheVirtualKeyIsSent) {
  RecordingKeyboard keyboard;
  SendKey(keyboard, 0x0141, 0, false);
  EXPECT_EQ(keyboard.events, Press('A'));
}

}  // namespace
}  // namespace qv
