#include <gtest/gtest.h>

#include <clocale>
#include <regex>

#include "common/StatusLine.h"

namespace qv {
namespace {

TEST(StatusLine, PrefixIsDayNameDayAndTime) {
  std::setlocale(LC_TIME, "C");
  const auto prefix = StatusLinePrefix(std::chrono::system_clock::now());
  EXPECT_TRUE(std::regex_match(prefix, std::regex(R"([A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d)"))) << prefix;
}

}  // namespace
}  // namespace qv
