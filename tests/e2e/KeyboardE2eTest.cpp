#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "DesktopCrash.h"
#include "KeyboardE2eTyping.h"
#include "TypingWindow.h"
#include "common/ErrorCodes.h"
#include "support/AppRun.h"
#include "support/PrivateXServer.h"
#include "support/ScopedVariable.h"
#include "support/X11Desktop.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// The run's X server (test.sh starts Xvfb), with a text sink of the test's own focused.
INSTANTIATE_TYPED_TEST_SUITE_P(X11, KeyboardE2eTyping, X11Desktop);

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
}  // namespace qv::test
