// Replacing a file's content where no plain file stands: a device is written in place, never
// renamed over (that would put a plain file where /dev/null was), and a FIFO or a missing
// folder is refused before anything is made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include "common/ErrorCodes.h"
#include "common/OsFiles.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

TEST(ReplaceFileContents, DevicesFifosAndMissingFolders) {
  TempDir dir;
  // A node of its own with /dev/null's numbers, so a fault could never harm the real one.
  const bool haveDevice = ::mknod(dir.File("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0666), 0);
  const struct {
    const char* name;
    bool run;
    int code;
    bool opened;
    std::filesystem::file_type stays;
  } cases[] = {
      {"null", haveDevice, 0, true, std::filesystem::file_type::character},
      {"fifo", true, err::kFileAccessDenied, false, std::filesystem::file_type::fifo},
      {"missing/dati.txt", true, err::kFileNotFound, false, std::filesystem::file_type::not_found},
  };
  for (const auto& c : cases) {
    if (!c.run) continue;  // only root may make a device node
    SCOPED_TRACE(c.name);
    const os::ReplaceResult result = os::ReplaceFileContents(dir.File(c.name), "record\r\n");
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.opened, c.opened);
    EXPECT_EQ(std::filesystem::symlink_status(dir.File(c.name)).type(), c.stays);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), haveDevice ? 2 : 1)
      << "a new file was left behind";
}

}  // namespace
}  // namespace qv::test
