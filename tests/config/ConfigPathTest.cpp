#include <gtest/gtest.h>

#include <filesystem>

#include "config/ConfigPath.h"

namespace qv {
namespace {

struct PathCase {
  const char* exe;
  const char* ini;
  const char* folder;
};

TEST(ConfigPath, IniBesideTheExecutable) {
  const PathCase cases[] = {
      {"/opt/qv/quorvane", "/opt/qv/quorvane.INI", "/opt/qv/"},
      {"/opt/qv/quorvane.exe", "/opt/qv/quorvane.INI", "/opt/qv/"},
      {"/opt/qv/quorvane.tar.gz", "/opt/qv/quorvane.tar.INI", "/opt/qv/"},
      // Only the last component's extension counts.
      {"/opt/qv-1.6/quorvane", "/opt/qv-1.6/quorvane.INI", "/opt/qv-1.6/"},
      {"/opt/.hidden", "/opt/.hidden.INI", "/opt/"},
      {"quorvane.bin", "quorvane.INI", ""},
      {"/quorvane.", "/quorvane.INI", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exe);
    EXPECT_EQ(ConfigPathForExecutable(c.exe), c.ini);
    EXPECT_EQ(FolderOf(c.exe), c.folder);
  }
  EXPECT_EQ(DefaultDataFile("/opt/qv/quorvane.exe"), "/opt/qv/quorvane.Txt");
}

TEST(ConfigPath, ExecutablePathIsThisProgram) {
  const std::string exe = ExecutablePath();
  EXPECT_TRUE(std::filesystem::path(exe).is_absolute()) << exe;
  EXPECT_TRUE(std::filesystem::is_regular_file(exe)) << exe;
  EXPECT_EQ(std::filesystem::path(exe).filename(), "config_tests");
}

}  // namespace
}  // namespace qv
