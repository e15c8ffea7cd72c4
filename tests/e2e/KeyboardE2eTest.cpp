#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "DesktopCrash.h"
#include "TypingWindow.h"
#include "common/ErrorCodes.h"
#include "support/AppRun.h"
#include "support/PrivateXServer.h"
#include "support/ScopedVariable.h"

namespace {

using namespace std::chrono_literals;
using qv::test::AppConfig;
using qv::test::AppRun;

// What the program types must reach the window with the focus, decorated or substituted as
// configured. Needs an X server (test.sh starts Xvfb): without one this fails, since a skip
// would let a build that never typed a key pass.
TEST(KeyboardE2e, TypedTextArrivesInTheFocusedWindow) {
  ASSERT_TRUE(qv::test::HaveDisplay()) << "DISPLAY is not set: run under Xvfb (test.sh does)";
  const struct {
    const char* name;
    const char* mode;
    std::map<std::string, int> codes;
    std::vector<std::string> steps;
    std::string typed;
  } cases[] = {
      // Every slot in use but Preamble2: the order is 1, 2, 3 on each side and an unset
      // slot adds nothing.
      {"reader strings with preamble and postamble",
       "VO61/VU51",
       {{"Preamble1", '['},
        {"Preamble3", '<'},
        {"Postamble1", '>'},
        {"Postamble2", ']'},
        {"Postamble3", 13}},
       {"--reader", "ABC123", "--reader", "hello world"},
       "[<ABC123>]\r[<hello world>]\r"},
      {"terminal records typed after substitution",
       "EMULAZIONE TASTIERA",
       {{"Character1", ';'}, {"Substitute1", ','}},
       {"--record", R"(art;12\r)", "--record", "x;y", "--bad-checksum", "never typed"},
       "art,12\rx,y"},
  };
  for (const auto& c : cases) {
    qv::test::TypingWindow window;
    AppConfig config;
    config.mode = c.mode;
    config.codes = c.codes;
    AppRun app(config);
    const auto run = app.Terminal(c.steps);
    EXPECT_EQ(run.exit, 0) << c.name << "\n" << run.err << run.out;
    const std::string typed = window.WaitForText(c.typed.size(), 10s);
    EXPECT_EQ(typed, c.typed) << c.name;
    // Nothing more may follow, such as the rejected record.
    EXPECT_EQ(window.WaitForText(c.typed.size() + 1, 500ms), c.typed) << c.name;
  }
}

// An X server of the test's own, as the desktop that crashes and comes back, with a focused
// test window on it. The window goes before the server does: Xlib would end the test itself
// when its connection broke.
class CrashingXServer final : public qv::test::CrashingDesktop {
 public:
  explicit CrashingXServer(qv::test::PrivateXServer& server)
      : server_(server), window_(std::make_unique<qv::test::TypingWindow>()) {}
  std::string Typed(size_t count, std::chrono::milliseconds timeout) override {
    return window_->WaitForText(count, timeout);
  }
  void Crash() override {
    window_.reset();
    server_.Kill();
  }
  bool Restart(std::string& reason) override {
    if (!server_.Restart(reason)) return false;
    window_ = std::make_unique<qv::test::TypingWindow>();
    return true;
  }

 private:
  qv::test::PrivateXServer& server_;
  std::unique_ptr<qv::test::TypingWindow> window_;
};

// The X server crashes while a record is being typed, and is started again on the same display.
TEST(KeyboardE2e, XServerCrashWhileTypingIsReportedAndTypingResumesWhenItIsBack) {
  std::string reason;
  const auto server = qv::test::PrivateXServer::Start(reason);
  ASSERT_NE(server, nullptr) << reason;
  const qv::test::ScopedVariable display("DISPLAY", server->Name().c_str());
  const qv::test::ScopedVariable session("XDG_SESSION_TYPE", nullptr);
  const qv::test::ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
  CrashingXServer desktop(*server);
  qv::test::CrashWhileTypingAndComeBack(
      desktop,
      {.lost = qv::ErrorMessage(qv::err::kKeyboardDisplayLost) + " (" + server->Name() + ")",
       .unreachable = qv::ErrorMessage(qv::err::kKeyboardDisplayUnavailable) + " " + server->Name(),
       .interface = "X11 (XTest)"});
}

}  // namespace
