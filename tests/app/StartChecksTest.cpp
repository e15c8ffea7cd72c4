#include <gtest/gtest.h>

#include <map>

#include "app/StartChecks.h"

namespace qv::app {
namespace {

struct CommandLineCase {
  const char* name;
  std::vector<std::string_view> args;
  bool answered;
  int exitStatus;
  const char* textHas;
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, AnswersOursStartsOnQtsAndRefusesTheRest) {
  const CommandLineCase& c = GetParam();
  const auto answer = AnswerCommandLine(c.args, "1.6.0.0");
  ASSERT_EQ(answer.has_value(), c.answered);
  if (!answer) return;
  EXPECT_EQ(answer->exitStatus, c.exitStatus);
  EXPECT_EQ(answer->toStandardError, c.exitStatus != 0);
  EXPECT_NE(answer->text.find(c.textHas), std::string::npos) << answer->text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"Version", {"--version"}, true, 0, "quorvane 1.6.0.0\n"},
        CommandLineCase{"Help", {"-h"}, true, 0, "Usage: quorvane"},
        CommandLineCase{"NoArguments", {}, false, 0, ""},
        // Session managers and Qt's own options start the program as usual.
        CommandLineCase{"SessionManager", {"-session", "x"}, false, 0, ""},
        CommandLineCase{"QtOptions", {"--platform", "xcb", "-reverse"}, false, 0, ""},
        CommandLineCase{"MistypedOption", {"--verison"}, true, 2, "unknown option '--verison'"},
        CommandLineCase{"StrayWord", {"COM1"}, true, 2, "Usage: quorvane"},
        // A Qt option's value is never taken for one of ours.
        CommandLineCase{"QtOptionWithoutValue", {"-style"}, true, 2, "unknown option '-style'"},
        CommandLineCase{"HelpNamesTheIniOption", {"--help"}, true, 0, "--config PATH"},
        CommandLineCase{"ConfigAndService", {"--config", "/q/a.INI", "--service"}, false, 0, ""},
        CommandLineCase{"ConfigJoined", {"--quit", "--config=/q/a.INI"}, false, 0, ""},
        // Without its path the copy would serve the usual INI's device instead.
        CommandLineCase{"ConfigWithoutPath", {"--config"}, true, 2, "--config needs the path"},
        CommandLineCase{"ConfigWithEmptyPath", {"--config="}, true, 2, "--config needs the path"},
        CommandLineCase{"ConfigMisspelt", {"--configs=a"}, true, 2, "unknown option"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartOptions, TakeTheIniAndTheModesFromAnyPlace) {
  const struct {
    std::vector<std::string_view> args;
    StartOptions options;
  } cases[] = {
      {{}, {"", false, false}},
      {{"--config", "/q/lettore.INI"}, {"/q/lettore.INI", false, false}},
      {{"--config=rel/a.ini", "--quit"}, {"rel/a.ini", false, true}},
      {{"--service", "--config", "b.INI"}, {"b.INI", true, false}},
      // A Qt option's value is its own, whatever it looks like.
      {{"-style", "--config", "--config", "c.INI"}, {"c.INI", false, false}},
  };
  for (const auto& c : cases) {
    const StartOptions options = ParseStartOptions(c.args);
    EXPECT_EQ(options.configPath, c.options.configPath);
    EXPECT_EQ(options.service, c.options.service);
    EXPECT_EQ(options.quit, c.options.quit);
  }
}

TEST(StartOptions, ASecondDesktopStartOnTheServicesIniNamesTheServiceAndFails) {
  const CommandLineAnswer answer =
      InUseAnswer("/etc/quorvane/linea.INI", {InstanceRole::kService, 4242});
  EXPECT_EQ(answer.exitStatus, 1);
  EXPECT_TRUE(answer.toStandardError);
  EXPECT_TRUE(
      answer.text.starts_with("quorvane: /etc/quorvane/linea.INI is in use by the service "
                              "(PID 4242)"))
      << answer.text;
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
