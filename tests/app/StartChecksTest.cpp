#include <gtest/gtest.h>

#include <map>

#include "app/StartChecks.h"

namespace qv::app {
namespace {

TEST(CommandLineAnswer, VersionAndHelpPrintWithoutAStart) {
  const auto version = CommandLineAnswer({"--version"}, "1.6.0.0");
  ASSERT_TRUE(version);
  EXPECT_EQ(*version, "quorvane 1.6.0.0\n");
  const auto help = CommandLineAnswer({"-h"}, "1.6.0.0");
  ASSERT_TRUE(help);
  EXPECT_NE(help->find("Usage: quorvane"), std::string::npos);
  EXPECT_FALSE(CommandLineAnswer({}, "1.6.0.0"));
  // Session managers pass options of their own; they start the program as usual.
  EXPECT_FALSE(CommandLineAnswer({"-session", "x"}, "1.6.0.0"));
}

struct DisplayCase {
  const char* name;
  std::map<std::string, std::string> env;
  bool missing;
};

class DisplayProblemTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayProblemTest, NamesAMissingDisplayOnly) {
  const auto& env = GetParam().env;
  const auto problem = DisplayProblem([&env](const char* name) -> std::optional<std::string> {
    const auto it = env.find(name);
    return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
  });
  EXPECT_EQ(problem.has_value(), GetParam().missing);
  if (problem) {
    EXPECT_NE(problem->find("no X11 or Wayland display"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Environments, DisplayProblemTest,
    ::testing::Values(DisplayCase{"Nothing", {}, true},
                      DisplayCase{"EmptyDisplay", {{"DISPLAY", ""}}, true},
                      DisplayCase{"X11", {{"DISPLAY", ":0"}}, false},
                      DisplayCase{"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
                      DisplayCase{"NamedQtPlatform", {{"QT_QPA_PLATFORM", "offscreen"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::app
