#include "config/DialogRules.h"

#include "common/OsFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

TEST(DialogRules, CharacterLabels) {
  const std::pair<int, std::string> cases[] = {
      {13, "CR"}, {65, "A"},    {32, "SPACE"}, {255, "SP"},   {-1, " "}, {0, "NULL"},
      {31, "US"}, {127, "DEL"}, {232, "\xE8"}, {254, "\xFE"}, {256, ""}, {-2, ""},
  };
  for (const auto& [value, label] : cases) {
    EXPECT_EQ(CharacterLabel(value), label) << value;
  }
  EXPECT_EQ(std::ranges::count_if(CharNameTable(), [](auto name) { return !name.empty(); }), 35);
}

TEST(DialogRules, OptionPositionIsClampedToTheGroup) {
  const std::pair<int, int> cases[] = {{-7, -1}, {-1, -1}, {0, 0}, {4, 4}, {5, 4}, {65535, 4}};
  for (const auto& [position, index] : cases) {
    EXPECT_EQ(OptionIndexForPosition(position, 5), index) << position;
  }
  EXPECT_EQ(OptionIndexForText(kSpeedItems, "19200"), 4);
  EXPECT_EQ(OptionIndexForText(kSpeedItems, "300"), -1);
}

struct SpinCase {
  Control field;
  const char* text;
  int value;
};

TEST(DialogRules, SpinTextValueIsInRangeOrTheMinimum) {
  const SpinCase cases[] = {
      {Control::spPre1, "13", 13},
      {Control::spPre1, "", -1},
      {Control::spPre1, "-", -1},
      {Control::spPre1, "1a", -1},
      {Control::spPre1, "300", 255},
      {Control::spPre1, "-9", -1},
      {Control::SpSostituito5, "255", 255},
      {Control::SpRitardoOgni, "", 1},
      {Control::SpRitardoOgni, "0", 1},
      {Control::SpRitardoOgni, "9999", 5000},
      {Control::SpRitardoIntercar, "", 0},
      {Control::SpRitardoIntercar, "9999", 9999},
      {Control::SpRitardorecord, "99999999999", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SpinValueOfText(c.field, c.text), c.value) << ControlName(c.field) << " " << c.text;
  }
}

TEST(DialogRules, ChosenFolderEndsWithASeparator) {
  const std::string own(1, os::PathSeparator());
  const std::pair<std::string, std::string> cases[] = {{"/srv/out", "/srv/out" + own},
                                                       {"/srv/out/", "/srv/out/"},
                                                       {"/", "/"},
                                                       {"", ""},
                                                       {"C:\\Invio", "C:\\Invio" + own},
                                                       {"C:\\Invio" + own, "C:\\Invio" + own}};
  for (const auto& [folder, stored] : cases) {
    EXPECT_EQ(FolderWithSeparator(folder), stored) << folder;
  }
}

}  // namespace
}  // namespace qv
