#include <gtest/gtest.h>

#include "app/LogTrim.h"

namespace qv::app {
namespace {

TEST(LogTrim, OnlyAPaneBeyondAThousandLinesIsCutToItsNewestNine) {
  struct Case {
    int lines;
    int dropped;
  };
  for (const Case& c : {Case{0, 0}, Case{9, 0}, Case{1000, 0}, Case{1001, 992}, Case{5000, 4991}}) {
    EXPECT_EQ(LinesToDrop(c.lines), c.dropped) << c.lines;
    if (c.dropped > 0) {
      EXPECT_EQ(c.lines - c.dropped, kKeptAfterTrim);
    }
  }
}

// Between checks a flooded pane sheds its oldest lines in batches, never growing past its bound.
TEST(LogTrim, AWrittenLinePastTheBoundDropsABatchOfTheOldest) {
  for (const int lines : {0, kTrimAbove + 1, kPaneMostLines}) {
    EXPECT_EQ(LinesToDropOnWrite(lines), 0) << lines;
  }
  EXPECT_EQ(kPaneMostLines + 1 - LinesToDropOnWrite(kPaneMostLines + 1), kPaneLinesAfterFlood);
  static_assert(kPaneLinesAfterFlood > kTrimAbove && kPaneLinesAfterFlood < kPaneMostLines);
}

}  // namespace
}  // namespace qv::app
