// The dispatcher operations the transfer engine relies on, over a real pseudo-terminal:
// triggers, engine handlers beside the UI consumer, and the receive policy during a transfer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PortTestSupport.h"
#include "common/EnginePort.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DispatcherTest : public PortFixture {
 protected:
  DispatcherTest() {
    OpenPort();
    engine.AddEngineHandler(RecordingEngineHandler);
  }
  uint32_t HandleArgument() {
    return static_cast<uint32_t>(port.Engine().DispatcherHandle()) << 16;
  }
  void AdvanceTicks(int ticks) {
    clock.AdvanceMs(MsFromTicks(ticks));
    port.ClockMoved();
  }
  // Fills the output until the far end, which does not read, holds up everything else.
  void FillOutput() {
    const std::string block(512, 'f');
    while (RaisedCode([&] { port.SendText(block); }) == 0) {
    }
  }

  EnginePort& engine = port.Engine();
  EngineRecord& record = TheEngineRecord();
};

TEST_F(DispatcherTest, ATimerTriggerFiresOnceAfterItsTicks) {
  const TriggerHandle timer = engine.NewTimerTrigger();
  ASSERT_EQ(engine.ArmTimerTrigger(timer, 3, true), 0);

  AdvanceTicks(2);
  RunBriefly();
  int32_t left = -1;
  EXPECT_EQ(engine.TimerTriggerRemaining(timer, left), 0);
  EXPECT_EQ(left, 1);
  EXPECT_THAT(record.Calls(kTimerTriggerMsg), IsEmpty());

  AdvanceTicks(1);
  ASSERT_TRUE(WaitFor([&] { return !record.Calls(kTimerTriggerMsg).empty(); }));
  AdvanceTicks(10);
  RunBriefly();
  const auto fired = record.Calls(kTimerTriggerMsg);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].param, timer);
  EXPECT_EQ(fired[0].argument, HandleArgument());
  EXPECT_EQ(engine.TimerTriggerRemaining(timer, left), 0);
  EXPECT_EQ(left, 0) << "an expired timer has no ticks left";
}

TEST_F(DispatcherTest, ReArmingWithZeroTicksUsesTheTicksGivenLastTime) {
  const TriggerHandle timer = engine.NewTimerTrigger();
  ASSERT_EQ(engine.ArmTimerTrigger(timer, 5, true), 0);
  AdvanceTicks(4);
  ASSERT_EQ(engine.ArmTimerTrigger(timer, 0, true), 0);  // restarts for 5 more
  int32_t left = 0;
  engine.TimerTriggerRemaining(timer, left);
  EXPECT_EQ(left, 5);

  ASSERT_EQ(engine.ArmTimerTrigger(timer, 0, false), 0);  // stopped: it never fires
  AdvanceTicks(20);
  RunBriefly();
  EXPECT_THAT(record.Calls(kTimerTriggerMsg), IsEmpty());
}

// A port on the product's clock, with the recording engine handler: its dispatcher must end
// its own waits when something falls due, without a clock that pokes it. It takes the place of
// the fixture's port: on Windows both would open the one COM port of the run, and a device is
// never open twice (the second open is refused).
struct RealClockPort {
  RealClockPort(StdUiLoop& loop, ComPort& replaced) : port(loop, SteadyClock::Instance()) {
    replaced.SetOpen(false);
    port.SetDevicePathResolver([this](uint16_t) { return pty.SlavePath(); });
    port.SetOpen(true);
    port.Engine().AddEngineHandler(RecordingEngineHandler);
  }
  PtyPair pty;
  ComPort port;
};

TEST_F(DispatcherTest, TimersFireOnARealClockWithoutBeingPoked) {
  RealClockPort real(loop, port);
  const TriggerHandle timer = real.port.Engine().NewTimerTrigger();
  real.port.Engine().ArmTimerTrigger(timer, 1, true);
  ASSERT_TRUE(WaitFor([&] { return !record.Calls(kTimerTriggerMsg).empty(); }));
}

TEST_F(DispatcherTest, BadHandlesAndTheEndOfTheSlotsAreReported) {
  const TriggerHandle timer = engine.NewTimerTrigger();
  const TriggerHandle status = engine.NewStatusTrigger(StatusTriggerKind::OutputFree);
  int32_t left = 0;
  EXPECT_EQ(engine.ArmTimerTrigger(status, 1, true), err::kBadTriggerHandle);
  EXPECT_EQ(engine.ArmStatusTrigger(timer, 1, true), err::kBadTriggerHandle);
  EXPECT_EQ(engine.TimerTriggerRemaining(status, left), err::kBadTriggerHandle);
  EXPECT_EQ(engine.ArmTimerTrigger(0, 1, true), err::kBadTriggerHandle);
  engine.DropTrigger(timer);
  EXPECT_EQ(engine.ArmTimerTrigger(timer, 1, true), err::kBadTriggerHandle);

  int made = 1;  // `status` is still there
  while (RaisedCode([&] { engine.NewTimerTrigger(); }) == 0) ++made;
  EXPECT_EQ(RaisedCode([&] { engine.NewStatusTrigger(StatusTriggerKind::OutputUsed); }),
            err::kNoMoreTriggers);
  EXPECT_GE(made, 5) << "a transfer needs five triggers";
  engine.DropTrigger(status);
  EXPECT_EQ(RaisedCode([&] { engine.NewStatusTrigger(StatusTriggerKind::OutputUsed); }), 0);
}

TEST_F(DispatcherTest, OutputTriggersWaitForTheFarEndToTakeTheData) {
  FillOutput();
  const TriggerHandle drained = engine.NewStatusTrigger(StatusTriggerKind::OutputUsed);
  const TriggerHandle roomy = engine.NewStatusTrigger(StatusTriggerKind::OutputFree);
  ASSERT_EQ(engine.ArmStatusTrigger(drained, 0, true), 0);
  ASSERT_EQ(engine.ArmStatusTrigger(roomy, kPortQueueSize, true), 0);
  RunBriefly();
  EXPECT_THAT(record.Calls(kStatusTriggerMsg), IsEmpty());

  // The far end reads everything: both fire once, the drained one with 0 queued and the other
  // with the whole queue free.
  while (!pty.ReadExactly(65536, 200).empty()) {
  }
  ASSERT_TRUE(WaitFor([&] { return record.Calls(kStatusTriggerMsg).size() == 2; }));
  RunBriefly();
  const auto fired = record.Calls(kStatusTriggerMsg);
  ASSERT_EQ(fired.size(), 2u);
  for (const auto& call : fired) {
    ASSERT_TRUE(call.param == drained || call.param == roomy);
    const uint32_t measured = call.param == drained ? 0 : kPortQueueSize;
    EXPECT_EQ(call.argument, HandleArgument() | measured);
  }
}

TEST_F(DispatcherTest, ADrainedTriggerArmedOnAnEmptyOutputFiresAtOnce) {
  port.SendText("short");
  const TriggerHandle drained = engine.NewStatusTrigger(StatusTriggerKind::OutputUsed);
  ASSERT_EQ(engine.ArmStatusTrigger(drained, 0, true), 0);
  ASSERT_TRUE(WaitFor([&] { return record.Calls(kStatusTriggerMsg).size() == 1; }));
  EXPECT_EQ(pty.ReadExactly(5, 5000), "short");
}

TEST_F(DispatcherTest, TheEngineAndTheUiEachSeeEveryCharacterEngineFirst) {
  port.SetOnTriggerAvail([&](uint16_t) {
    uiNoticeOrder.push_back(NextOrder());
    ReadAllForUi();
  });
  const std::string packet = "\x01# S~* @-#Y3~^>J)0___@";
  pty.Write(packet);
  ASSERT_TRUE(WaitFor([&] { return uiReceived.size() == packet.size(); }));
  ASSERT_TRUE(WaitFor([&] { return record.Received().size() == packet.size(); }));
  EXPECT_EQ(uiReceived, packet);
  EXPECT_EQ(record.Received(), packet);

  const auto data = record.Calls(kDataAvailableMsg);
  ASSERT_FALSE(data.empty());
  ASSERT_FALSE(uiNoticeOrder.empty());
  EXPECT_LT(data.front().order, uiNoticeOrder.front())
      << "the engine is called before the UI notice";
  EXPECT_EQ(data.front().argument, HandleArgument());
  EXPECT_GT(data.front().param, 0u);
}

TEST_F(DispatcherTest, WhileAnEngineRunsTheUiHearsOfArrivalsOnceATick) {
  int notices = 0;
  port.SetOnTriggerAvail([&](uint16_t) {
    ++notices;
    ReadAllForUi();
  });
  pty.Write("a");
  ASSERT_TRUE(WaitFor([&] { return notices == 1; })) << "the first news goes out at once";

  pty.Write("b");
  ASSERT_TRUE(WaitFor([&] { return record.Received() == "ab"; }));
  RunBriefly();
  EXPECT_EQ(notices, 1) << "the engine hears at once; the UI not before the tick is over";
  AdvanceTicks(1);
  ASSERT_TRUE(WaitFor([&] { return uiReceived == "ab"; }));
  EXPECT_EQ(notices, 2);

  // The transfer ends: what the UI has not heard of yet is posted then, and from now on every
  // arrival is news at once.
  pty.Write("c");
  ASSERT_TRUE(WaitFor([&] { return record.Received() == "abc"; }));
  engine.RemoveEngineHandler(RecordingEngineHandler);
  ASSERT_TRUE(WaitFor([&] { return uiReceived == "abc"; }));
  pty.Write("d");
  ASSERT_TRUE(WaitFor([&] { return uiReceived == "abcd"; }));
  EXPECT_EQ(notices, 4);
}

TEST_F(DispatcherTest, HeldUiNewsGoesOutOnARealClockWithoutBeingPoked) {
  RealClockPort real(loop, port);
  std::string seen;
  real.port.SetOnTriggerAvail([&](uint16_t) {
    while (real.port.CharsWaitingForUi() > 0)
      seen.push_back(static_cast<char>(real.port.ReadChar()));
  });
  real.pty.Write("x");
  ASSERT_TRUE(WaitFor([&] { return seen == "x"; }));
  real.pty.Write("y");
  ASSERT_TRUE(WaitFor([&] { return seen == "xy"; }));
}

TEST_F(DispatcherTest, DiscardsOfOneConsumerLeaveTheOtherAlone) {
  engine.RemoveEngineHandler(RecordingEngineHandler);
  pty.Write("xyz");
  ASSERT_TRUE(WaitFor([&] { return port.CharsWaitingForUi() == 3; }));
  EXPECT_TRUE(engine.CharsWaiting());
  EXPECT_EQ(engine.DiscardInput(), 0);
  EXPECT_FALSE(engine.CharsWaiting());
  EXPECT_EQ(port.CharsWaitingForUi(), 3u);
  EXPECT_EQ(RaisedCode([&] { engine.ReadChar(); }), err::kBufferIsEmpty);

  // With no engine running, the line protocol's discard empties the port for everyone, so a
  // transfer started next never sees old terminal data.
  pty.Write("old");
  ASSERT_TRUE(WaitFor([&] { return port.CharsWaitingForUi() == 6; }));
  port.DiscardInput();
  EXPECT_FALSE(engine.CharsWaiting());

  // While an engine runs, the line protocol's discard is its own.
  engine.AddEngineHandler(RecordingEngineHandler);
  pty.Write("kermit");
  ASSERT_TRUE(WaitFor([&] { return port.CharsWaitingForUi() == 6; }));
  port.DiscardInput();
  EXPECT_EQ(port.CharsWaitingForUi(), 0u);
  ASSERT_TRUE(WaitFor([&] { return record.Received() == "kermit"; }));
}

TEST_F(DispatcherTest, DataAvailableWaitsForTheReceiveThreshold) {
  engine.SetReceiveThreshold(4);
  pty.Write("ab");
  ASSERT_TRUE(WaitFor([&] { return port.CharsWaitingForUi() == 2; }));
  RunBriefly();
  EXPECT_THAT(record.Calls(kDataAvailableMsg), IsEmpty());
  pty.Write("cd");
  ASSERT_TRUE(WaitFor([&] { return record.Received() == "abcd"; }));
  EXPECT_EQ(record.Calls(kDataAvailableMsg).front().param, 4u);
}

TEST_F(DispatcherTest, AUiThatLagsDuringATransferLosesOnlyItsOwnOldestCharacters) {
  // The UI thread reads nothing (it is busy); the transfer must still get every character.
  std::string sent;
  for (int i = 0; i < 3 * static_cast<int>(kPortQueueSize); ++i) {
    sent.push_back(static_cast<char>(' ' + i % 90));
  }
  ASSERT_TRUE(FeedUntil(sent, [&] { return record.Received().size() == sent.size(); }));
  EXPECT_EQ(record.Received(), sent);
  EXPECT_EQ(port.CharsWaitingForUi(), kPortQueueSize);
  EXPECT_EQ(port.CharsLostForUi(), sent.size() - kPortQueueSize);
  ReadAllForUi();
  EXPECT_EQ(uiReceived, sent.substr(sent.size() - kPortQueueSize)) << "the newest characters stay";

  // Once the transfer is over, the UI matters again: nothing more is lost.
  engine.RemoveEngineHandler(RecordingEngineHandler);
  uiReceived.clear();
  ASSERT_TRUE(FeedUntil(sent, [&] {
    ReadAllForUi();
    return uiReceived.size() >= sent.size();
  }));
  EXPECT_EQ(uiReceived, sent);
  EXPECT_EQ(port.CharsLostForUi(), sent.size() - kPortQueueSize);
}

void ThrowingHandler(uint32_t message, uint32_t, uint32_t argument) {
  if (message != kDataAvailableMsg) return;
  EnginePort* port = FindEnginePort(static_cast<uint16_t>(argument >> 16));
  while (port->CharsWaiting()) port->ReadChar();
  // What a full output raises inside an engine step.
  throw ECommException(err::kOutputBufferTooSmall);
}

TEST_F(DispatcherTest, AFailingEngineHandlerIsReportedOnTheUiThreadAndTheDispatcherGoesOn) {
  engine.AddEngineHandler(ThrowingHandler);
  pty.Write("1");
  const int raised = RaisedCode([&] { loop.RunUntil([] { return false; }, kWait); });
  EXPECT_EQ(raised, err::kOutputBufferTooSmall);

  // The dispatcher is still there: the next characters reach the other handler and the UI.
  engine.RemoveEngineHandler(ThrowingHandler);
  pty.Write("2");
  ASSERT_TRUE(WaitFor([&] { return record.Received() == "12"; }));
  ASSERT_TRUE(WaitFor([&] { return port.CharsWaitingForUi() == 2; }));
}

TEST_F(DispatcherTest, TheEngineSlotGivesTheRecordBack) {
  int transferRecord = 0;
  EXPECT_EQ(engine.SetEngineSlot(1, &transferRecord), 0);
  void* found = nullptr;
  EXPECT_EQ(engine.GetEngineSlot(1, found), 0);
  EXPECT_EQ(found, &transferRecord);
  EXPECT_EQ(engine.SetEngineSlot(2, &transferRecord), err::kBadArgument);
}

TEST_F(DispatcherTest, ARemovedHandlerIsCalledNoMore) {
  engine.RemoveEngineHandler(RecordingEngineHandler);
  const TriggerHandle timer = engine.NewTimerTrigger();
  engine.ArmTimerTrigger(timer, 1, true);
  pty.Write("q");
  ASSERT_TRUE(WaitFor([&] { return port.CharsWaitingForUi() == 1; }));
  AdvanceTicks(2);
  RunBriefly();
  EXPECT_THAT(record.Calls(kTimerTriggerMsg), IsEmpty());
  EXPECT_THAT(record.Calls(kDataAvailableMsg), IsEmpty());
}

}  // namespace
}  // namespace qv::test
