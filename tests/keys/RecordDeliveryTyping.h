#pragma once
// Records delivered as keystrokes reach a real window complete and in order, whatever the
// desktop: the keyboard emulation mode (substitution, record and character pauses) and the
// reader mode (preamble and postamble around the string), with characters no common layout
// has. Pauses go to the recording UI, so nothing waits.
//
// One suite for every desktop, instantiated by each desktop's suite with a type that offers:
//   Open()                     the desktop with a focused test window, and the program's
//                              keyboard on it (fails or skips the test, saying why)
//   Keyboard()                 that keyboard
//   Typed(count, timeout)      the Windows-1252 text the window received since Open(), once
//                              `count` characters came or the time-out passed
//   Reported(bytes)            what the window reports for typed Windows-1252 bytes
//   kInterface                 the keyboard's name, as the status log gives it
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "config/AppSettings.h"
#include "link/RecordDelivery.h"
#include "support/DesktopTest.h"
#include "support/RecordingUi.h"

namespace qv {

// Pauses of every kind, a one-byte preamble and postamble, ';' typed as Tab.
inline AppSettings PacedSettings(const char* mode) {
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

template <class Desktop>
using RecordDeliveryTyping = test::DesktopTest<Desktop>;

TYPED_TEST_SUITE_P(RecordDeliveryTyping);

TYPED_TEST_P(RecordDeliveryTyping, RecordsArriveWholeAndInOrder) {
  using namespace std::chrono_literals;
  const struct {
    const char* mode;
    bool reader;
    std::string input;
    std::string typed;
  } cases[] = {
      {kModeKeyboard, false, "A001;12,50\r\xE9\x80 ok;\r", "A001\t12,50\r\xE9\x80 ok\t\r"},
      {kModeReader, false, "ignored in reader mode", ""},
      {kModeReader, true, "8001234567890", "]8001234567890\r"},
      {kModeReader, true, "\xD1\xBF\x89\x9F\x88\xA7@{}", "]\xD1\xBF\x89\x9F\x88\xA7@{}\r"},
  };
  std::string all;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + ": " + c.input);
    const AppSettings settings = PacedSettings(c.mode);
    test::RecordingUi ui;
    RecordDelivery delivery(settings, ui, this->desktop_.Keyboard(), {});
    if (c.reader) {
      delivery.DeliverReaderString(c.input);
    } else {
      delivery.DeliverData(c.input);
    }
    all += c.typed;
    EXPECT_EQ(this->desktop_.Typed(all.size(), 5s), TypeParam::Reported(all));
    EXPECT_EQ(ui.sleeps.empty(), c.typed.empty()) << "typing is paced";
    if (!c.typed.empty()) {
      ASSERT_FALSE(ui.status.empty());
      EXPECT_EQ(ui.status.front(), std::string(" Digitazione tramite ") + TypeParam::kInterface);
    }
  }
}

REGISTER_TYPED_TEST_SUITE_P(RecordDeliveryTyping, RecordsArriveWholeAndInOrder);

}  // namespace qv
