// The X server going away under the keyboard, on a server of the test's own. Xlib's own answer
// would end the whole program; the keyboard is lost instead, says so, and a keyboard opened on
// demand comes back with the server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/ErrorCodes.h"
#include "keys/Keystrokes.h"
#include "keys/OnDemandKeyboard.h"
#include "support/PrivateXServer.h"
#include "support/ScopedVariable.h"
#include "support/XTextSink.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

TEST(X11ServerLoss, TheKeyboardIsLostNotTheProgramAndComesBackWithTheServer) {
  std::string reason;
  const auto server = test::PrivateXServer::Start(reason);
  ASSERT_NE(server, nullptr) << reason;
  const test::ScopedVariable display("DISPLAY", server->Name().c_str());
  const test::ScopedVariable session("XDG_SESSION_TYPE", nullptr);
  const test::ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
  const std::string lost = ErrorMessage(err::kKeyboardDisplayLost) + " (" + server->Name() + ")";
  const std::string unreachable =
      ErrorMessage(err::kKeyboardDisplayUnavailable) + " " + server->Name();

  // The crash found by a key (in the middle of a record) or by the check before a record.
  for (const bool keyFirst : {true, false}) {
    SCOPED_TRACE(keyFirst ? "found by a key" : "found by the check");
    OnDemandKeyboard keyboard([] { return OpenSystemKeyboard(); });
    ASSERT_EQ(keyboard.Ready(), "");
    EXPECT_TRUE(TypeText(keyboard, "ab"));
    server->Kill();
    if (keyFirst) {
      TypeText(keyboard, "c");
      EXPECT_EQ(keyboard.Failure(), lost);
      EXPECT_TRUE(keyboard.Lost());
    }
    // While the server is gone no keyboard can be opened; once it is back, one is, and types.
    EXPECT_EQ(keyboard.Ready(), unreachable);
    ASSERT_TRUE(server->Restart(reason)) << reason;
    EXPECT_EQ(keyboard.Ready(), "");
    auto sink = test::XTextSink::Open(reason);
    ASSERT_NE(sink, nullptr) << reason;
    EXPECT_TRUE(TypeText(keyboard, "d"));
    EXPECT_EQ(sink->Receive(1, 5s), "d");
  }
}

}  // namespace
}  // namespace qv
