#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>

#include "common/StatusLine.h"
#include "common/Win32DayName.h"

namespace qv::os {
namespace {

// Tuesday 16 December 2025 and the six days after it.
std::tm Day(int offset) {
  std::tm day{};
  day.tm_year = 2025 - 1900;
  day.tm_mon = 11;
  day.tm_mday = 16 + offset;
  day.tm_wday = (2 + offset) % 7;
  return day;
}

// The C runtime writes English day names under every regional setting; the status log must
// read as the user's own settings write them, and a name with letters beyond ASCII must reach
// the log as those letters.
TEST(Win32DayName, NamesTheDayAsTheRegionalSettingsWriteIt) {
  const struct {
    const wchar_t* locale;
    const char* week[7];  // Tuesday first
  } cases[] = {
      {L"it-IT", {"mar", "mer", "gio", "ven", "sab", "dom", "lun"}},
      {L"en-US", {"Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Mon"}},
      {L"ru-RU",
       {"\xD0\x92\xD1\x82", "\xD0\xA1\xD1\x80", "\xD0\xA7\xD1\x82", "\xD0\x9F\xD1\x82",
        "\xD0\xA1\xD0\xB1", "\xD0\x92\xD1\x81", "\xD0\x9F\xD0\xBD"}},
  };
  for (const auto& c : cases) {
    for (int offset = 0; offset < 7; ++offset) {
      EXPECT_EQ(AbbreviatedDayNameIn(c.locale, Day(offset)), c.week[offset]) << offset;
    }
  }
}

TEST(Win32DayName, AnUnknownLocaleOrDateGivesNoName) {
  EXPECT_EQ(AbbreviatedDayNameIn(L"xx-NOPE", Day(0)), "");
  std::tm bad = Day(0);
  bad.tm_mon = 12;  // a thirteenth month
  EXPECT_EQ(AbbreviatedDayNameIn(LOCALE_NAME_USER_DEFAULT, bad), "");
}

// The prefix takes the user's own name for the day, whatever the C runtime's locale says.
TEST(Win32DayName, StatusLinePrefixUsesTheUsersDayName) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_s(&local, &seconds);
  const std::string day = AbbreviatedDayNameIn(LOCALE_NAME_USER_DEFAULT, local);
  ASSERT_FALSE(day.empty());
  EXPECT_EQ(StatusLinePrefix(now).substr(0, day.size() + 1), day + " ");
}

}  // namespace
}  // namespace qv::os
