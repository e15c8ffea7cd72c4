#include <gtest/gtest.h>

#include "termsim/ResumeMatcher.h"

namespace {

// Every case feeds its pieces in order; what passes on and whether the command was seen are
// checked at the end.
TEST(ResumeMatcher, FindsTheCommandAndPassesEverythingElse) {
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    std::string passed;
    bool seen;
  } cases[] = {
      {"alone", {"\001$ GL:\r"}, "", true},
      {"split byte by byte", {"\001", "$", " ", "G", "L", ":", "\r"}, "", true},
      {"after a Kermit packet", {"\001# Y?\r", "\001$ GL:\r"}, "\001# Y?\r", true},
      {"near miss is passed on", {"\001$ GX", "rest"}, "\001$ GXrest", false},
      {"held prefix released by a new packet", {"\001$", "\001# Y?"}, "\001$\001# Y?", false},
      {"prefix held until it diverges", {"\001$ G"}, "", false},
  };
  for (const auto& c : cases) {
    qvtools::ResumeMatcher matcher;
    std::string passed;
    for (const auto& piece : c.pieces) passed += matcher.Feed(piece);
    EXPECT_EQ(passed, c.passed) << c.name;
    EXPECT_EQ(matcher.Seen(), c.seen) << c.name;
  }
}

TEST(ResumeMatcher, KeepsBytesAfterTheCommandAsStray) {
  qvtools::ResumeMatcher matcher;
  EXPECT_EQ(matcher.Feed("\001$ GL:\rxy"), "");
  EXPECT_EQ(matcher.Stray(), "xy");
}

}  // namespace
