#include <gtest/gtest.h>

#include "app/TransferStatusText.h"

namespace qv::app {
namespace {

TEST(TransferStatusText, FileNameShowsTheNamePartCutAtEighteenCharacters) {
  struct Case {
    const char* path;
    const char* shown;
  };
  for (const Case& c : {
           Case{"/home/u/out/alpha.txt", "alpha.txt"},
           Case{"alpha.txt", "alpha.txt"},
           Case{"/d/exactly18chars.txt", "exactly18chars.txt"},
           Case{"/d/nineteen--chars.txt", "nineteen--chars.tx..."},
           Case{"/d/\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8"
                "\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8xy",
                "\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8"
                "\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8..."},
           Case{"", ""},
       }) {
    EXPECT_EQ(DisplayFileName(c.path), c.shown) << c.path;
  }
}

TEST(TransferStatusText, TimesAreMinutesAndTwoDigitSecondsInSixColumns) {
  struct Case {
    int64_t seconds;
    const char* shown;
  };
  for (const Case& c : {Case{0, "  0:00"}, Case{7, "  0:07"}, Case{65, "  1:05"},
                        Case{5999, " 99:59"}, Case{60000, "1000:00"}, Case{-3, "  0:00"}}) {
    EXPECT_EQ(MinutesSeconds(c.seconds), c.shown) << c.seconds;
  }
}

TEST(TransferStatusText, FiguresOfATransferUnderWay) {
  TransferFigures f;
  f.protocolName = "Kermit";
  f.checkName = "Checksum";
  f.fileName = "/srv/out/listino.txt";
  f.fileSize = 1000;
  f.blockLen = 80;
  f.bytesTransferred = 455;
  f.bytesRemaining = 545;
  f.blockErrors = 1;
  f.totalErrors = 3;
  f.elapsedTicks = 91;  // 5 s
  f.lineBitsPerSecond = 1200;
  f.estimateSeconds = 75;
  f.elapsedSeconds = 5;
  f.remainingSeconds = 61;
  f.windowsInUse = 1;
  f.statusMessage = "OK";

  const TransferStatusText t = FormatTransferStatus(f);
  EXPECT_EQ(t.fileName, "listino.txt");
  EXPECT_EQ(t.totalBlocks, "12");
  EXPECT_EQ(t.blocksTransferred, "5");
  EXPECT_EQ(t.blocksRemaining, "7");  // 545 bytes need 7 blocks of 80
  EXPECT_EQ(t.estimatedTime, "  1:15");
  EXPECT_EQ(t.remainingTime, "  1:01");
  EXPECT_EQ(t.throughput, "   91 CPS");  // 455 / (91 / 18.2)
  EXPECT_EQ(t.efficiency, " 76%");       // 91 of 120 characters a second
  EXPECT_EQ(t.progressPercent, 46);      // 45.5 rounds up
  EXPECT_EQ(t.windows, "1");
}

TEST(TransferStatusText, ZeroDivisorsGiveZeroFigures) {
  TransferFigures f;  // before the first tick: no block length, no line speed, empty file
  const TransferStatusText t = FormatTransferStatus(f);
  EXPECT_EQ(t.totalBlocks, "0");
  EXPECT_EQ(t.blocksTransferred, "0");
  EXPECT_EQ(t.blocksRemaining, "0");
  EXPECT_EQ(t.throughput, "    0 CPS");
  EXPECT_EQ(t.efficiency, "  0%");
  EXPECT_EQ(t.progressPercent, 0);
}

}  // namespace
}  // namespace qv::app
