#include "support/LinkFixture.h"

#include <gtest/gtest.h>

#include "common/Clock.h"

namespace qv::test {

using namespace std::chrono_literals;

void UseTestLine(AppSettings& s) {
  s.Porta = 1;
  s.BaudRate = 9600;
  s.Parity = 0;
  s.DataBits = 8;
  s.StopBits = 1;
  s.ControlloFlusso = kFlowNone;
}

LinkFixture::LinkFixture(const AppSettings& initial, UiServices* otherUi) : settings(initial) {
  loop.BindToCurrentThread();
  UseTestLine(settings);
  link = std::make_unique<TerminalLink>(settings, otherUi ? *otherUi : ui, loop,
                                        SteadyClock::Instance(), &keyboard, "");
  link->Port().SetDevicePathResolver([path = far.SlavePath()](uint16_t) { return path; });
  link->OpenConnection();
  EXPECT_TRUE(link->Port().Open());
  ui = RecordingUi{};
}

void LinkFixture::Settle(size_t replies) {
  loop.RunUntil(
      [&] { return far.Received().size() >= replies && link->Port().CharsWaitingForUi() == 0; },
      5s);
  loop.RunUntil([] { return false; }, 30ms);
}

}  // namespace qv::test
