#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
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

// The UTF-16 text of `utf8`; empty when it is not valid UTF-8.
std::wstring Wide(const std::string& utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                       static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(std::max(size, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      wide.data(), size);
  return wide;
}

// The C runtime writes English day names under every regional setting; the status log must
// read as the user's own settings write them.
TEST(Win32DayName, NamesTheDayAsTheRegionalSettingsWriteIt) {
  const struct {
    const wchar_t* locale;
    const char* week[7];  // Tuesday first
  } cases[] = {
      {L"it-IT", {"mar", "mer", "gio", "ven", "sab", "dom", "lun"}},
      {L"en-US", {"Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Mon"}},
  };
  for (const auto& c : cases) {
    for (int offset = 0; offset < 7; ++offset) {
      EXPECT_EQ(AbbreviatedDayNameIn(c.locale, Day(offset)), c.week[offset]) << offset;
    }
  }
}

// Names beyond ASCII reach the log as their letters: each day's name is the locale's own
// abbreviation for that weekday (LOCALE_SABBREVDAYNAME1 is Monday's, 7 Sunday's).
TEST(Win32DayName, NamesBeyondAsciiAreTheLocalesOwn) {
  for (const wchar_t* locale : {L"ru-RU", L"el-GR", L"pl-PL", L"ja-JP", L"es-ES"}) {
    for (int offset = 0; offset < 7; ++offset) {
      const std::tm day = Day(offset);
      wchar_t expected[80];
      ASSERT_GT(
          GetLocaleInfoEx(locale, LOCALE_SABBREVDAYNAME1 + (day.tm_wday + 6) % 7, expected, 80), 1);
      EXPECT_EQ(Wide(AbbreviatedDayNameIn(locale, day)), expected) << offset;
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
