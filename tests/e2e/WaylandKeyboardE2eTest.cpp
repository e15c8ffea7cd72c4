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
#include "KeyboardE2eTyping.h"
#include "common/Cp1252.h"
#include "common/ErrorCodes.h"
#include "keys/WaylandKeyboard.h"
#include "support/AppRun.h"
#include "support/HeadlessSway.h"
#include "support/ScopedVariable.h"

namespace qv::test {
namespace {

// A headless sway of the test's own. The program gets a runtime folder of its own, so it is led
// to sway's socket by its full path; the session type says Wayland, so XTest is not even tried.
// Where sway cannot start the test skips and says why.
class WaylandSession {
 public:
  static constexpr const char* kInterface = "Wayland (zwp_virtual_keyboard_v1)";
  static std::string Reported(const std::string& bytes) { return Cp1252ToUtf8(bytes); }

  void Start() {
    std::string reason;
    sway = HeadlessSway::Start(reason);
    if (!sway) GTEST_SKIP() << reason;
    socket = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + std::getenv("WAYLAND_DISPLAY");
    wayland_.emplace("WAYLAND_DISPLAY", socket.c_str());
    session_.emplace("XDG_SESSION_TYPE", "wayland");
  }
  // wev as the focused test window. A virtual keyboard is held for the test's life, opened
  // before wev's window appears: with sway 1.7 a window that appears while no virtual keyboard
  // exists gets no keymap.
  bool OpenWindow(std::string& reason) {
    held_ = OpenWaylandKeyboard();
    if (!held_.api) {
      reason = held_.error;
      return false;
    }
    return sway->StartWev(reason);
  }
  void Open() {
    Start();
    if (testing::Test::IsSkipped() || testing::Test::HasFatalFailure()) return;
    std::string reason;
    ASSERT_TRUE(OpenWindow(reason)) << reason;
  }
  std::string Typed(size_t count, std::chrono::milliseconds timeout) {
    return sway->Typed(count, timeout);
  }

  std::unique_ptr<HeadlessSway> sway;
  std::string socket;

 private:
  std::optional<ScopedVariable> wayland_, session_;
  SystemKeyboard held_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Wayland, KeyboardE2eTyping, WaylandSession);

class WaylandKeyboardE2e : public testing::Test {
 protected:
  void SetUp() override { session_.Start(); }

  WaylandSession session_;
};

// sway, as the desktop that crashes and comes back, with wev as the test window each time.
class CrashingSway final : public CrashingDesktop {
 public:
  explicit CrashingSway(WaylandSession& session) : session_(session) {}
  std::string Typed(size_t count, std::chrono::milliseconds timeout) override {
    return session_.Typed(count, timeout);
  }
  void Crash() override { session_.sway->Crash(); }
  bool Restart(std::string& reason) override {
    return session_.sway->Restart(reason) && session_.OpenWindow(reason);
  }

 private:
  WaylandSession& session_;
};

// sway crashes while a record is being typed, and is started again under the same socket.
TEST_F(WaylandKeyboardE2e, CompositorCrashWhileTypingIsReportedAndTypingResumesWhenItIsBack) {
  std::string reason;
  CrashingSway desktop(session_);
  ASSERT_TRUE(session_.OpenWindow(reason)) << reason;
  const std::string& socket = session_.socket;
  CrashWhileTypingAndComeBack(
      desktop, {.lost = ErrorMessage(err::kKeyboardWaylandLost) + " (" + socket + ")",
                .unreachable = ErrorMessage(err::kKeyboardWaylandUnavailable) + " (" + socket + ")",
                .interface = "Wayland (zwp_virtual_keyboard_v1)"});
}

}  // namespace
}  // namespace qv::test
