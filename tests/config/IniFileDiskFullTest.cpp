// A full disk under the configuration file, made with a file-size limit (Linux only: Windows
// has no per-process limit to stand in for a full disk).
#include <gtest/gtest.h>

#include "common/Errors.h"
#include "config/IniFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace qv {
namespace {

using test::TempDir;

// A save the disk cannot take in full is refused before the old content is touched: a full disk
// must never cost the keys the file already had.
TEST(IniFileWrite, SaveThatDoesNotFitKeepsTheFile) {
  TempDir dir;
  const std::string path = dir.File("a.INI");
  const std::string before =
      "[Port Configuration]\r\nPorta=1\r\n[Device Map]\r\nCOM1=/dev/ttyUSB0\r\n";
  dir.Write("a.INI", before);
  {
    test::FileSizeLimit limit(before.size() + 10);
    try {
      IniFile(path).WriteString("Port Configuration", "Porta", std::string(50, '7'));
      ADD_FAILURE() << "write was not refused";
    } catch (const AppError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
  }
  EXPECT_EQ(test::ReadFileBytes(path), before);
}

}  // namespace
}  // namespace qv
