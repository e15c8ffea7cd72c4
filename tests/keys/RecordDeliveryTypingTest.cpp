// Records delivered as keystrokes reach a real X client complete and in order: the keyboard
// emulation mode (substitution, record and character pauses) and the reader mode (preamble
// and postamble around the string). Pauses go to the recording UI, so nothing waits.
#include "link/RecordDelivery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "config/AppSettings.h"
#include "keys/RecordingKeyboard.h"
#include "keys/SystemKeyboard.h"
#include "support/RecordingUi.h"
#include "support/XTextSink.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

AppSettings PacedSettings(const char* mode) {
  AppSettings settings;
  settings.Modo = mode;
  settings.Intercar = 3;
  settings.Record = 50;
  settings.OgniXcar = 4;
  settings.Preamble1 = ']';
  settings.Preamble2 = settings.Preamble3 = -1;
  settings.Postamble1 = '\r';
  settings.Postamble2 = settings.Postamble3 = -1;
  settings.Character1 = ';';
  settings.Substitute1 = '\t';
  settings.Character2 = settings.Character3 = settings.Character4 = settings.Character5 = -1;
  return settings;
}

TEST(RecordDeliveryTyping, RecordsArriveWholeAndInOrder) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server: run under Xvfb (test.sh)";
  std::string error;
  auto sink = test::XTextSink::Open(error);
  ASSERT_NE(sink, nullptr) << error;
  SystemKeyboard keyboard = OpenSystemKeyboard();
  ASSERT_NE(keyboard.api, nullptr) << keyboard.error;

  const struct {
    const char* mode;
    bool reader;
    std::string input;
    std::string typed;
  } cases[] = {
      {kModeKeyboard, false, "A001;12,50\r\xE9\x80 ok;\r", "A001\t12,50\r\xE9\x80 ok\t\r"},
      {kModeReader, false, "ignored in reader mode", ""},
      {kModeReader, true, "8001234567890", "]8001234567890\r"},
  };
  for (const auto& c : cases) {
    const AppSettings settings = PacedSettings(c.mode);
    test::RecordingUi ui;
    RecordDelivery delivery(settings, ui, keyboard.api.get(), {});
    if (c.reader) {
      delivery.DeliverReaderString(c.input);
    } else {
      delivery.DeliverData(c.input);
    }
    EXPECT_EQ(sink->Receive(c.typed.size(), 5s), c.typed) << c.mode << ": " << c.input;
    EXPECT_EQ(ui.sleeps.empty(), c.typed.empty()) << "typing is paced";
  }
}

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
