// The serial port over a real line (a pseudo-terminal, or a COM pair under Wine): opening, both
// directions, the all-or-none send, discards and flow control. ComPortTermiosTest.cpp has the
// cases that look at the termios device itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PortTestSupport.h"
#include "common/EnginePort.h"
#include "config/DeviceMap.h"
#include "support/BuildPlatform.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;

class ComPortTest : public PortFixture {};
TEST_F(ComPortTest, OpenAndCloseAreSeenByCallbacksAndTheRegistry) {
  std::vector<int> events;
  const int id = port.Engine().AddPortCallback([&](int event) { events.push_back(event); });
  OpenPort();
  EXPECT_TRUE(port.Open());
  const uint16_t handle = port.Engine().DispatcherHandle();
  EXPECT_NE(handle, 0);
  EXPECT_EQ(FindEnginePort(handle), &port.Engine());
  EXPECT_TRUE(port.Engine().CarrierPresent())
      << "a pty has no modem lines: carrier counts as present";

  port.SetOpen(true);  // already open: nothing happens
  port.SetOpen(false);
  port.SetOpen(false);  // already closed: nothing happens
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(FindEnginePort(handle), nullptr);
  EXPECT_EQ(port.Engine().DispatcherHandle(), 0);
  EXPECT_THAT(events, ElementsAre(kPortOpening, kPortClosing, kPortClosed));

  port.Engine().RemovePortCallback(id);
  OpenPort();
  EXPECT_EQ(events.size(), 3u);
}

TEST_F(ComPortTest, EveryUseOfAClosedPortRaisesNotOpen) {
  EnginePort& engine = port.Engine();
  const std::pair<const char*, std::function<void()>> uses[] = {
      {"ReadChar", [&] { port.ReadChar(); }},
      {"CharsWaitingForUi", [&] { port.CharsWaitingForUi(); }},
      {"SendText", [&] { port.SendText("x"); }},
      {"SendChar", [&] { port.SendChar('x'); }},
      {"SendBlock", [&] { port.SendBlock("xy", 2); }},
      {"DiscardInput", [&] { port.DiscardInput(); }},
      {"ClockMoved", [&] { port.ClockMoved(); }},
      {"NewTimerTrigger", [&] { engine.NewTimerTrigger(); }},
      {"NewStatusTrigger", [&] { engine.NewStatusTrigger(StatusTriggerKind::OutputUsed); }},
      {"ArmTimerTrigger", [&] { engine.ArmTimerTrigger(1, 1, true); }},
      {"ArmStatusTrigger", [&] { engine.ArmStatusTrigger(1, 0, true); }},
      {"TimerTriggerRemaining",
       [&] {
         int32_t t = 0;
         engine.TimerTriggerRemaining(1, t);
       }},
      {"SetReceiveThreshold", [&] { engine.SetReceiveThreshold(1); }},
      {"AddEngineHandler", [&] { engine.AddEngineHandler(RecordingEngineHandler); }},
      {"SetEngineSlot", [&] { engine.SetEngineSlot(1, nullptr); }},
      {"GetLineSettings", [&] { engine.GetLineSettings(); }},
      {"CarrierPresent", [&] { engine.CarrierPresent(); }},
      {"engine CharsWaiting", [&] { engine.CharsWaiting(); }},
      {"engine ReadChar", [&] { engine.ReadChar(); }},
      {"engine DiscardInput", [&] { engine.DiscardInput(); }},
      {"engine SendBlock", [&] { engine.SendBlock(reinterpret_cast<const uint8_t*>("x"), 1); }},
      {"AddLogEntry", [&] { engine.AddLogEntry(15, 8, "ErrorCode:0", 0); }},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& [name, use] : uses) {
      EXPECT_EQ(RaisedCode(use), err::kNotOpen) << name << (round ? " after a close" : "");
    }
    // The two that are harmless on a closed port.
    EXPECT_EQ(port.OutputQueued(), 0u);
    EXPECT_EQ(RaisedCode([&] { engine.DropTrigger(1); }), 0);
    OpenPort();
    port.SetOpen(false);
  }
}

TEST_F(ComPortTest, CharactersTravelBothWaysUnchanged) {
  OpenPort();
  std::vector<uint16_t> counts;
  port.SetOnTriggerAvail([&](uint16_t count) {
    counts.push_back(count);
    ReadAllForUi();
  });

  // Every byte value, the control characters a terminal sends included.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  pty.Write(all);
  ASSERT_TRUE(WaitFor([&] { return uiReceived.size() == all.size(); }));
  EXPECT_EQ(uiReceived, all);
  ASSERT_FALSE(counts.empty());
  EXPECT_GT(counts.front(), 0);
  EXPECT_EQ(RaisedCode([&] { port.ReadChar(); }), err::kBufferIsEmpty);

  port.SendText("\x02@1abc\x03");
  port.SendChar('o');
  port.SendBlock(all.data(), all.size());
  port.SendText("");
  const std::string expected = std::string("\x02@1abc\x03") + "o" + all;
  EXPECT_EQ(pty.ReadExactly(expected.size(), 5000), expected);
}

TEST_F(ComPortTest, OnTriggerAvailLeavesUnreadCharactersWaiting) {
  OpenPort();
  pty.Write("abc");
  ASSERT_TRUE(WaitFor([&] { return port.CharsWaitingForUi() == 3; }));
  RunBriefly();  // the notice for "abc" finds no handler

  // A handler that takes one character per event: the others stay for later.
  std::vector<uint16_t> counts;
  port.SetOnTriggerAvail([&](uint16_t count) {
    counts.push_back(count);
    uiReceived.push_back(static_cast<char>(port.ReadChar()));
  });
  pty.Write("d");
  ASSERT_TRUE(WaitFor([&] { return uiReceived.size() == 1; }));
  RunBriefly();
  EXPECT_THAT(counts, ElementsAre(4));
  EXPECT_EQ(uiReceived, "a");
  EXPECT_EQ(port.CharsWaitingForUi(), 3u);
  ReadAllForUi();
  EXPECT_EQ(uiReceived, "abcd");
}

TEST_F(ComPortTest, SendTextQueuesAllOrNothingWhenTheFarEndStopsReading) {
  // The bounds below hold where the driver reports nothing it holds, as a Linux pty does.
  if (kWindowsBuild) GTEST_SKIP() << "Windows counts the write under way as queued";
  OpenPort();
  // Numbered chunks, so the far end can tell a lost, doubled or reordered one.
  auto chunk = [](int n) {
    std::string text(1000, static_cast<char>('A' + n % 26));
    text.replace(0, std::to_string(n).size(), std::to_string(n));
    return text;
  };
  std::string accepted;
  int refused = 0;
  for (int n = 0; refused == 0 && n < 10000; ++n) {
    const std::string text = chunk(n);
    const uint32_t queuedBefore = port.OutputQueued();
    refused = RaisedCode([&] { port.SendText(text); });
    if (refused == 0) {
      accepted += text;
    } else {
      EXPECT_EQ(port.OutputQueued(), queuedBefore) << "a refused text queues nothing";
    }
  }
  ASSERT_EQ(refused, err::kOutputBufferTooSmall);
  EXPECT_EQ(ErrorMessage(refused), "Output buffer too small for block");
  EXPECT_GT(port.OutputQueued(), kPortQueueSize - 1000);
  EXPECT_LE(port.OutputQueued(), kPortQueueSize);

  // A text that still fits goes in whole.
  const std::string tail(kPortQueueSize - port.OutputQueued(), 'z');
  EXPECT_EQ(RaisedCode([&] { port.SendText(tail); }), 0);
  accepted += tail;
  EXPECT_EQ(RaisedCode([&] { port.SendChar('!'); }), err::kOutputBufferTooSmall);

  EXPECT_EQ(pty.ReadExactly(accepted.size(), 10000), accepted);
  ASSERT_TRUE(WaitFor([&] { return port.OutputQueued() == 0; }));
  port.SendText("after");
  EXPECT_EQ(pty.ReadExactly(5, 5000), "after");
}

TEST_F(ComPortTest, ABlockLargerThanTheQueueIsRefusedWhole) {
  OpenPort();
  const std::string huge(kPortQueueSize + 1, 'h');
  EXPECT_EQ(RaisedCode([&] { port.SendText(huge); }), err::kOutputBufferTooSmall);
  port.SendText("ok");
  EXPECT_EQ(pty.ReadExactly(2, 5000), "ok") << "nothing of the refused block went out";
}

TEST_F(ComPortTest, DiscardInputDropsWhatWaits) {
  OpenPort();
  pty.Write("old data");
  ASSERT_TRUE(WaitFor([&] { return port.CharsWaitingForUi() == 8; }));
  port.DiscardInput();
  EXPECT_EQ(port.CharsWaitingForUi(), 0u);
  EXPECT_EQ(RaisedCode([&] { port.ReadChar(); }), err::kBufferIsEmpty);
  pty.Write("n");
  ASSERT_TRUE(WaitFor([&] { return port.CharsWaitingForUi() == 1; }));
  EXPECT_EQ(port.ReadChar(), 'n');
}

TEST_F(ComPortTest, ReceivedDataWaitsInTheDriverWhileTheQueueIsFull) {
  OpenPort();
  // Nobody reads for now: the queue fills and the rest stays with the driver, not dropped.
  std::string sent;
  for (int i = 0; i < 10000; ++i) sent.push_back(static_cast<char>('a' + (i * 7) % 26));
  const std::string firstPart = sent.substr(0, kPortQueueSize + 1000);
  ASSERT_TRUE(FeedUntil(firstPart, [&] { return port.CharsWaitingForUi() == kPortQueueSize; }));
  RunBriefly();
  EXPECT_EQ(port.CharsWaitingForUi(), kPortQueueSize);

  ASSERT_TRUE(FeedUntil(sent.substr(firstPart.size()), [&] {
    ReadAllForUi();
    return uiReceived.size() >= sent.size();
  }));
  EXPECT_EQ(uiReceived, sent);
  EXPECT_EQ(port.CharsLostForUi(), 0u);
}

TEST_F(ComPortTest, WithFlowControlIntakeStopsAtTheHighMarkAndResumesAtTheLowMark) {
  OpenPort();
  port.SetSWFlowOptions(SwFlowOption::swfBoth);
  // Letters only: with software flow control the line's XON and XOFF are not data.
  std::string sent;
  for (int i = 0; i < 5000; ++i) sent.push_back(static_cast<char>('a' + i % 26));
  pty.Write(sent);
  ASSERT_TRUE(WaitFor([&] { return port.CharsWaitingForUi() == kFlowStopAt; }));
  RunBriefly();
  EXPECT_EQ(port.CharsWaitingForUi(), kFlowStopAt);

  auto readSome = [&](size_t n) {
    for (size_t i = 0; i < n; ++i) uiReceived.push_back(static_cast<char>(port.ReadChar()));
  };
  readSome(kFlowStopAt - kFlowResumeAt - 1);
  RunBriefly();
  EXPECT_EQ(port.CharsWaitingForUi(), kFlowResumeAt + 1) << "still above the low mark";
  readSome(1);
  ASSERT_TRUE(WaitFor([&] { return port.CharsWaitingForUi() > kFlowResumeAt; }));
  ASSERT_TRUE(WaitFor([&] {
    ReadAllForUi();
    return uiReceived.size() >= sent.size();
  }));
  EXPECT_EQ(uiReceived, sent);
}

TEST_F(ComPortTest, NoticesLeftQueuedForAPortThatIsGoneDoNothing) {
  int calls = 0;
  {
    ComPort shortLived(loop, clock);
    shortLived.SetDevicePathResolver([this](uint16_t) { return pty.SlavePath(); });
    shortLived.SetOnTriggerAvail([&](uint16_t) { ++calls; });
    shortLived.SetOpen(true);
    pty.Write("late");
    ASSERT_TRUE(WaitFor([&] { return shortLived.CharsWaitingForUi() == 4; }));
    RunBriefly();
    EXPECT_EQ(calls, 1);
    pty.Write("r");
    ASSERT_TRUE(WaitFor([&] { return shortLived.CharsWaitingForUi() == 5; }));
  }
  loop.ProcessPending();
  EXPECT_LE(calls, 2);
}

TEST_F(ComPortTest, TheDispatchLogRecordsOnlyWhenSwitchedOn) {
  OpenPort();
  port.Engine().AddLogEntry(15, 8, "ErrorCode:0", 0);
  EXPECT_TRUE(port.DispatchLog().empty());
  port.SetDispatchLogging(true);
  port.Engine().AddLogEntry(15, 8, "ErrorCode:-6005", -6005);
  const auto log = port.DispatchLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, 15);
  EXPECT_EQ(log[0].subKind, 8);
  EXPECT_EQ(log[0].text, "ErrorCode:-6005");
}

// The device map is read at every open, so an edited map takes effect without a restart.
TEST(ComPortResolverTest, AnEditedDeviceMapTakesEffectAtTheNextOpen) {
  StdUiLoop loop;
  PtyPair first;
  PtyPair second;
  TempDir dir;
  const std::string ini = dir.File("quorvane.INI");
  dir.Write("quorvane.INI", "[Device Map]\nCOM1=" + first.SlavePath() + "\n");

  ComPort port(loop, SteadyClock::Instance());
  port.SetComNumber(1);
  port.SetDevicePathResolver(DevicePathResolver(ini));
  port.SetOpen(true);
  port.SendText("1");
  EXPECT_EQ(first.ReadExactly(1, 5000), "1");
  port.SetOpen(false);

  dir.Write("quorvane.INI", "[Device Map]\nCOM1=" + second.SlavePath() + "\n");
  port.SetOpen(true);
  EXPECT_EQ(port.DevicePath(), second.SlavePath());
  port.SendText("2");
  EXPECT_EQ(second.ReadExactly(1, 5000), "2");
}

}  // namespace
}  // namespace qv::test
