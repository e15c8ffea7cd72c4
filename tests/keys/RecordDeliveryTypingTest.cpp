// Record delivery typing into a real X client (the shared suite in RecordDeliveryTyping.h), and
// what it says about a character that cannot be typed.
#include "link/RecordDelivery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "RecordDeliveryTyping.h"
#include "config/AppSettings.h"
#include "keys/RecordingKeyboard.h"
#include "keys/SystemKeyboard.h"
#include "support/RecordingUi.h"
#include "support/XTextSink.h"

namespace qv {
namespace {

// The X server the run gives (test.sh starts Xvfb), with a text sink holding its keyboard.
// Without a server this fails: a skip would let a build that never typed a key pass.
class X11Desktop {
 public:
  static constexpr const char* kInterface = "X11 (XTest)";
  static std::string Reported(const std::string& bytes) { return bytes; }

  void Open() {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server: run under Xvfb (test.sh)";
    std::string error;
    sink_ = test::XTextSink::Open(error);
    ASSERT_NE(sink_, nullptr) << error;
    keyboard_ = OpenSystemKeyboard();
    ASSERT_NE(keyboard_.api, nullptr) << keyboard_.error;
  }
  KeyboardApi* Keyboard() { return keyboard_.api.get(); }
  std::string Typed(size_t count, std::chrono::milliseconds timeout) {
    if (count > received_.size()) received_ += sink_->Receive(count - received_.size(), timeout);
    return received_;
  }

 private:
  std::unique_ptr<test::XTextSink> sink_;
  SystemKeyboard keyboard_;
  std::string received_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(X11, RecordDeliveryTyping, X11Desktop);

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
