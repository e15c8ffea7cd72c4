// The whole program typing on a Wayland desktop: the real quorvane, started in a Wayland
// session under a headless sway of the test's own, types what the terminal sends into wev's
// window through the compositor's virtual keyboard. Skipped, saying why, only where sway
// cannot start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "DesktopCrash.h"
#include "common/Cp1252.h"
#include "common/ErrorCodes.h"
#include "keys/WaylandKeyboard.h"
#include "support/AppRun.h"
#include "support/HeadlessSway.h"
#include "support/ScopedVariable.h"

namespace {

using namespace std::chrono_literals;
using qv::test::AppConfig;
using qv::test::AppRun;

// A headless sway of the test's own. The program gets a runtime folder of its own, so it is led
// to sway's socket by its full path; the session type says Wayland, so XTest is not even tried.
class WaylandKeyboardE2e : public testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    sway_ = qv::test::HeadlessSway::Start(reason);
    if (!sway_) GTEST_SKIP() << reason;
    socket_ = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + std::getenv("WAYLAND_DISPLAY");
    wayland_.emplace("WAYLAND_DISPLAY", socket_.c_str());
    session_.emplace("XDG_SESSION_TYPE", "wayland");
  }

  std::unique_ptr<qv::test::HeadlessSway> sway_;
  std::string socket_;
  std::optional<qv::test::ScopedVariable> wayland_, session_;
};

TEST_F(WaylandKeyboardE2e, TypedTextArrivesInTheFocusedWaylandWindow) {
  std::string reason;
  // Held for the test's life, before wev's window appears: with sway 1.7 a window that
  // appears while no virtual keyboard exists gets no keymap.
  const qv::SystemKeyboard held = qv::OpenWaylandKeyboard();
  ASSERT_NE(held.api, nullptr) << held.error;
  ASSERT_TRUE(sway_->StartWev(reason)) << reason;

  const struct {
    const char* name;
    const char* mode;
    std::map<std::string, int> codes;
    std::vector<std::string> steps;
    std::string typed;
  } cases[] = {
      {"reader strings with preamble, postamble and Enter",
       "VO61/VU51",
       {{"Preamble1", '['},
        {"Preamble3", '<'},
        {"Postamble1", '>'},
        {"Postamble2", ']'},
        {"Postamble3", 13}},
       {"--reader", "ABC123", "--reader", R"(\xD1\xBF\x80@{})"},
       "[<ABC123>]\r[<\xD1\xBF\x80@{}>]\r"},
      {"terminal records typed after substitution, characters off the layouts",
       "EMULAZIONE TASTIERA",
       {{"Character1", ';'}, {"Substitute1", ','}},
       {"--record", R"(art;12\r)", "--record", R"(\x89\x9F\xA7;\xE9\r)", "--bad-checksum",
        "never typed"},
       "art,12\r\x89\x9F\xA7,\xE9\r"},
  };
  std::string all;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppConfig config;
    config.mode = c.mode;
    config.codes = c.codes;
    AppRun app(config);
    const auto run = app.Terminal(c.steps);
    EXPECT_EQ(run.exit, 0) << run.err << run.out;
    all += c.typed;
    const std::string expected = qv::Cp1252ToUtf8(all);
    EXPECT_EQ(sway_->Typed(all.size(), 10s), expected);
    // Nothing more may follow, such as the rejected record.
    EXPECT_EQ(sway_->Typed(all.size() + 1, 500ms), expected);
    app.Stop();
    EXPECT_NE(app.StatusLog().find(" Digitazione tramite Wayland (zwp_virtual_keyboard_v1)"),
              std::string::npos)
        << app.StatusLog();
  }
}

// sway, as the desktop that crashes and comes back: wev is the test window, and a virtual
// keyboard of the test's own is held before each wev appears (see above).
class CrashingSway final : public qv::test::CrashingDesktop {
 public:
  explicit CrashingSway(qv::test::HeadlessSway& sway) : sway_(sway) {}
  bool Open(std::string& reason) {
    held_ = qv::OpenWaylandKeyboard();
    if (!held_.api) {
      reason = held_.error;
      return false;
    }
    return sway_.StartWev(reason);
  }
  std::string Typed(size_t count, std::chrono::milliseconds timeout) override {
    return sway_.Typed(count, timeout);
  }
  void Crash() override { sway_.Crash(); }
  bool Restart(std::string& reason) override { return sway_.Restart(reason) && Open(reason); }

 private:
  qv::test::HeadlessSway& sway_;
  qv::SystemKeyboard held_;
};

// sway crashes while a record is being typed, and is started again under the same socket.
TEST_F(WaylandKeyboardE2e, CompositorCrashWhileTypingIsReportedAndTypingResumesWhenItIsBack) {
  std::string reason;
  CrashingSway desktop(*sway_);
  ASSERT_TRUE(desktop.Open(reason)) << reason;
  qv::test::CrashWhileTypingAndComeBack(
      desktop,
      {.lost = qv::ErrorMessage(qv::err::kKeyboardWaylandLost) + " (" + socket_ + ")",
       .unreachable = qv::ErrorMessage(qv::err::kKeyboardWaylandUnavailable) + " (" + socket_ + ")",
       .interface = "Wayland (zwp_virtual_keyboard_v1)"});
}

}  // namespace
