// A save replaces the file through a new one renamed over it; what the old file was besides its
// content must survive that: its owner, its mode, and a symbolic link that leads to it (POSIX:
// owners, modes and links are the system's own there).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "config/IniFile.h"
#include "support/TempDir.h"

namespace qv {
namespace {

using test::TempDir;

struct Facts {
  uid_t owner;
  gid_t group;
  mode_t mode;
  bool operator==(const Facts&) const = default;
};

Facts FactsOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

// The settings of a service run by another account, set up by root: a save by root must hand
// the file back to that account with its mode, or the service can no longer read it.
TEST(IniFileReplace, SaveKeepsOwnerModeAndLink) {
  const bool root = ::geteuid() == 0;
  // Only root may give a file away; anyone else keeps their own and checks the mode.
  const Facts wanted = root ? Facts{1234, 5678, 0640} : Facts{::geteuid(), ::getegid(), 0604};
  const std::string before = "[Port Configuration]\r\nPorta=1\r\n[Device Map]\r\nCOM1=/dev/x\r\n";
  const std::string after = "[Port Configuration]\r\nPorta=7\r\n[Device Map]\r\nCOM1=/dev/x\r\n";
  for (const bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "through a link" : "the file itself");
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "etc");
    const std::filesystem::path target = dir.Path() / "etc" / "quorvane.INI";
    test::WriteFileBytes(target, before);
    ASSERT_EQ(::chown(target.c_str(), wanted.owner, wanted.group), 0);
    ASSERT_EQ(::chmod(target.c_str(), wanted.mode), 0);
    std::filesystem::path path = target;
    if (throughLink) {
      path = dir.Path() / "quorvane.INI";
      std::filesystem::create_symlink("etc/quorvane.INI", path);
    }

    IniFile(path.string()).WriteString("Port Configuration", "Porta", "7");

    EXPECT_EQ(test::ReadFileBytes(target), after);
    EXPECT_TRUE(FactsOf(target) == wanted) << std::oct << FactsOf(target).mode;
    EXPECT_EQ(std::filesystem::is_symlink(path), throughLink);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "etc"), {}), 1)
        << "a new file of the save was left behind";
  }
}

}  // namespace
}  // namespace qv
