#pragma once
// A TerminalLink connected through a real pseudo-terminal to a far end the test plays, with
// the UI recorded and a recording keyboard.
//
//   LinkFixture(settings, ui)   opens the connection (port 1 mapped to the pty), then forgets
//                               what the opening logged
//   Settle(replies)             runs the UI loop until `replies` characters came back and the
//                               port has nothing waiting, then briefly on, so late events show
#include <chrono>
#include <memory>

#include "common/StdUiLoop.h"
#include "config/AppSettings.h"
#include "keys/RecordingKeyboard.h"
#include "link/TerminalLink.h"
#include "support/FarEnd.h"
#include "support/RecordingUi.h"

namespace qv::test {

// 9600 8N1 on port 1, no flow control.
void UseTestLine(AppSettings& settings);

struct LinkFixture {
  LinkFixture(const AppSettings& initial, UiServices* ui = nullptr);

  void Settle(size_t replies);

  FarEnd far;
  StdUiLoop loop;
  RecordingUi ui;
  RecordingKeyboard keyboard;
  AppSettings settings;
  std::unique_ptr<TerminalLink> link;
};

}  // namespace qv::test
