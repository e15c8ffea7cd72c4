// A full disk under the data file, made with a file-size limit (Linux only: Windows has no
// per-process limit to stand in for a full disk).
#include <gtest/gtest.h>

#include "link/RecordDelivery.h"
#include "support/FileSizeLimit.h"
#include "support/ProtocolCases.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

// A write the disk stops part-way (full) is reported, and takes back the part it wrote: the
// next record must follow the last whole one, not the stump of the failed one.
TEST(RecordDelivery, RecordCutShortByTheDiskLeavesNoStump) {
  TempDir dir;
  const std::string file = dir.File("dati.txt");
  RecordingUi ui;
  EXPECT_EQ(WriteDataFile(DefaultSettings(file), ui, "primo;1\r\n"), std::nullopt);
  {
    FileSizeLimit limit(64);
    EXPECT_EQ(WriteDataFile(DefaultSettings(file), ui, std::string(100, 'x')),
              "File too large (" + file + ")");
  }
  EXPECT_EQ(ReadFileBytes(file), "primo;1\r\n");
  WriteDataFile(DefaultSettings(file), ui, "terzo;3\r\n");
  EXPECT_EQ(ReadFileBytes(file), "primo;1\r\nterzo;3\r\n");
}

}  // namespace
}  // namespace qv::test
