// The regional separator read from the environment's locale: the test builds an Italian locale
// with localedef and points LOCPATH at it, which only Linux has.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "link/NumberText.h"
#include "support/TempDir.h"

namespace qv {
namespace {

// Runs a program with its output dropped; true when it ran and succeeded.
bool RunQuietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return started == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Sets an environment variable for a scope, and puts back what was there.
class EnvSetting {
 public:
  EnvSetting(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvSetting() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// The program holds the C library's numeric locale at "C"; the separator the length field is
// read with must still be the region's. The Italian locale is built for the test where the
// system has the tools.
TEST(NumberText, RegionalSeparatorComesFromTheEnvironment) {
  test::TempDir dir;
  const std::string out = (dir.Path() / "it_IT.UTF-8").string();
  if (!RunQuietly({"localedef", "-i", "it_IT", "-f", "UTF-8", out}) ||
      !std::filesystem::exists(out)) {
    GTEST_SKIP() << "localedef cannot build it_IT here";
  }
  const EnvSetting locpath("LOCPATH", dir.Path().string());
  const EnvSetting all("LC_ALL", "it_IT.UTF-8");
  EXPECT_EQ(std::string(std::localeconv()->decimal_point), ".");  // the C library's stays "C"
  EXPECT_EQ(RegionalDecimalSeparator(), ",");
  EXPECT_EQ(ParseNumber("5,0"), 5);
  EXPECT_EQ(ParseNumber("5.0"), 5);
}

}  // namespace
}  // namespace qv
