// When the keyboard opened on demand is tried again: only when its desktop could not be
// reached or went away. What the user decided, or what the desktop lacks for good, is not
// asked again, or every record would bring up the portal's approval dialog anew.
#include "keys/OnDemandKeyboard.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/ErrorCodes.h"
#include "keys/RecordingKeyboard.h"

namespace qv {
namespace {

TEST(OnDemandKeyboard, AFailedOpenIsTriedAgainOnlyWhenTheDesktopMayComeBack) {
  const struct {
    const char* name;
    int code;
    int opens;  // after three records
  } cases[] = {
      {"X server not reachable", err::kKeyboardDisplayUnavailable, 3},
      {"compositor not reachable", err::kKeyboardWaylandUnavailable, 3},
      {"neither virtual keyboards nor portal", err::kKeyboardNoPortal, 3},
      {"no X display configured", err::kKeyboardNoDisplay, 1},
      {"no XTest on the server", err::kKeyboardNoXTest, 1},
      {"approval refused", err::kKeyboardPortalRefused, 1},
      {"approval unanswered", err::kKeyboardPortalNoAnswer, 1},
  };
  for (const auto& c : cases) {
    int opens = 0;
    OnDemandKeyboard keyboard([&opens, &c] {
      ++opens;
      return SystemKeyboard{nullptr, "why", c.code};
    });
    for (int record = 0; record < 3; ++record) EXPECT_EQ(keyboard.Ready(), "why") << c.name;
    EXPECT_EQ(opens, c.opens) << c.name;
  }
}

// A keyboard that stops working is replaced only when it was lost with its desktop; a session
// the user ended stays ended.
TEST(OnDemandKeyboard, AWorkingKeyboardIsOpenedAnewOnlyAfterItsDesktopWentAway) {
  for (const bool lost : {true, false}) {
    int opens = 0;
    RecordingKeyboard* first = nullptr;
    OnDemandKeyboard keyboard([&opens, &first] {
      auto made = std::make_unique<RecordingKeyboard>();
      if (++opens == 1) first = made.get();
      return SystemKeyboard{std::move(made), {}};
    });
    ASSERT_EQ(keyboard.Ready(), "");
    first->failure = "stopped";
    first->lost = lost;
    EXPECT_EQ(keyboard.Ready(), lost ? "" : "stopped") << lost;
    EXPECT_EQ(opens, lost ? 2 : 1) << lost;
  }
}

}  // namespace
}  // namespace qv
