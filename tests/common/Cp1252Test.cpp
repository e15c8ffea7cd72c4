#include <gtest/gtest.h>

#include "common/Cp1252.h"

namespace qv {
namespace {

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, KnownCharacters) {
  EXPECT_EQ(Cp1252ToUtf8("\xE8"), "\u00E8");  // the è of the product's Italian texts
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "\u20AC");
  EXPECT_EQ(Utf8ToCp1252("\u20AC\u00A7\u00DF"), "\x80\xA7\xDF");
  EXPECT_EQ(Utf8ToCp1252("\u4E2D"), "?");
  EXPECT_EQ(Utf8ToCp1252("\xC3"), "?") << "truncated sequence";
}

}  // namespace
}  // namespace qv
