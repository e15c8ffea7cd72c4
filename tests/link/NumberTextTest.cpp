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

struct ParseRow {
  const char* text;
  std::optional<double> value;
};

TEST(NumberText, ParsesTheFieldGrammarAndNothingElse) {
  const ParseRow rows[] = {
      {"5", 5},         {"  12  ", 12},    {"+3", 3},      {"-3", -3},      {"1.5", 1.5},
      {".5", 0.5},      {"5.", 5},         {"1e3", 1000},  {"1E+3", 1000},  {"25E-1", 2.5},
      {"007", 7},       {"", std::nullopt}, {"   ", std::nullopt}, {"+", std::nullopt},
      {".", std::nullopt}, {"1e", std::nullopt}, {"e3", std::nullopt}, {"5 5", std::nullopt},
      {"0x1A", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
      {"1,5", std::nullopt}, {"5\r", std::nullopt}, {"\t5", std::nullopt},
      {"--5", std::nullopt}, {"1e999", std::nullopt}, {"@2", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ParseNumber(row.text, "."), row.value) << '"' << row.text << '"';
  }
}

// Terminals write "." or the separator of the PC's region; both are read.
TEST(NumberText, ReadsThePointAndTheRegionalSeparator) {
  const struct {
    const char* text;
    const char* separator;
    std::optional<double> value;
  } rows[] = {
      {"5,0", ",", 5},           {"1,5", ",", 1.5},           {"1.5", ",", 1.5},
      {",5", ",", 0.5},          {"1,5e2", ",", 150},         {"1,5,0", ",", std::nullopt},
      {"1.5,0", ",", std::nullopt}, {"1,5", ".", std::nullopt}, {"1'5", "'", 1.5},
      {"1\xC2\xB7" "5", "\xC2\xB7", 1.5},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ParseNumber(row.text, row.separator), row.value)
        << '"' << row.text << "\" with \"" << row.separator << '"';
  }
  EXPECT_EQ(FormatGeneral(1.5, ","), "1,5");
}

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

TEST(NumberText, FormatsInGeneralFormat) {
  const std::pair<double, const char*> rows[] = {
      {0, "0"},           {-0.0, "0"},         {12345, "12345"},
      {335, "335"},       {1.5, "1.5"},        {-2.25, "-2.25"},
      {0.1, "0.1"},       {123456789012345, "123456789012345"},
      {1e15, "1E15"},     {1.5e-7, "1.5E-7"},  {2.0 / 3, "0.666666666666667"},
  };
  for (const auto& [value, text] : rows) EXPECT_EQ(FormatGeneral(value, "."), text) << value;
}

}  // namespace
}  // namespace qv
