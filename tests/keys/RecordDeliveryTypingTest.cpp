// Record delivery typing into a real X client (the shared suite in RecordDeliveryTyping.h), and
// what it says about a character that cannot be typed.
#include "link/RecordDelivery.h"

#include <gtest/gtest.h>

#include <string>

#include "RecordDeliveryTyping.h"
#include "config/AppSettings.h"
#include "keys/RecordingKeyboard.h"
#include "support/RecordingUi.h"
#include "support/X11Desktop.h"

namespace qv {
namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(X11, RecordDeliveryTyping, test::X11Desktop);

// A character the keyboard cannot type is said in the status log; the rest of the record
// is typed.
TEST(RecordDeliveryTyping, ACharacterThatCannotBeTypedIsLogged) {
  const AppSettings settings = PacedSettings(kModeKeyboard);
  test::RecordingUi ui;
  RecordingKeyboard keyboard;
  keyboard.byCode = false;
  RecordDelivery delivery(settings, ui, &keyboard, {});
  delivery.DeliverData(
      "A\xD1"
      "B");
  EXPECT_EQ(ui.status, std::vector<std::string>{
                           " Carattere non digitato: nessun tasto libero per produrlo sul "
                           "display X11 (0xD1)"});
  EXPECT_FALSE(keyboard.events.empty());
}

}  // namespace
}  // namespace qv
