// Engine events that must never be lost or misattributed: what happens before the engine's
// handler registers, a trigger's fire that an engine handler has overtaken by arming it again,
// and the drained-output trigger armed right after a send while the far end answers at once.
// The clock is manual, so no timer can cover up a lost event: a lost one shows as a wait that
// never ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PortTestSupport.h"
#include "common/EnginePort.h"
#include "support/BuildPlatform.h"

namespace qv::test {
namespace {

using ::testing::IsEmpty;

class EngineEventTest : public PortFixture {
 protected:
  EngineEventTest() { OpenPort(); }

  EnginePort& engine = port.Engine();
  EngineRecord& record = TheEngineRecord();
};

// A transfer makes its first step on the UI thread and only then registers its handler; a
// quick receiver answers in between.
TEST_F(EngineEventTest, WhatHappensBeforeTheHandlerRegistersIsDeliveredOnceItDoes) {
  const TriggerHandle timer = engine.NewTimerTrigger();
  const TriggerHandle drained = engine.NewStatusTrigger(StatusTriggerKind::OutputUsed);
  engine.ArmTimerTrigger(timer, 1, true);
  engine.ArmStatusTrigger(drained, 0, true);
  clock.AdvanceMs(MsFromTicks(2));
  port.ClockMoved();
  pty.Write("ack");
  ASSERT_TRUE(WaitFor([&] { return port.CharsWaitingForUi() == 3; }));
  RunBriefly();

  engine.AddEngineHandler(RecordingEngineHandler);
  ASSERT_TRUE(WaitFor([&] { return record.Received() == "ack"; }))
      << "characters that arrived before the registration are announced";
  ASSERT_TRUE(WaitFor([&] {
    return record.Calls(kTimerTriggerMsg).size() == 1 &&
           record.Calls(kStatusTriggerMsg).size() == 1;
  }));
  RunBriefly();
  EXPECT_EQ(record.Calls(kDataAvailableMsg).size(), 1u);
  EXPECT_EQ(record.Calls(kTimerTriggerMsg).size(), 1u);
  EXPECT_EQ(record.Calls(kStatusTriggerMsg).size(), 1u);
}

// The handler below makes a timer and the drained trigger fall due together, so that both
// fires are collected in one round; the call for the timer then disarms the drained trigger,
// or fills the output and arms it again. The drained trigger's earlier fire must not arrive.
struct Overtaken {
  EnginePort* port = nullptr;
  ManualClock* clock = nullptr;
  TriggerHandle timer = 0;
  TriggerHandle drained = 0;
  bool rearm = false;
  std::mutex mutex;
  std::vector<uint32_t> queuedAtDrained;  // OutputQueued() at each drained call
};

Overtaken& TheOvertaken() {
  static Overtaken o;
  return o;
}

void OvertakingHandler(uint32_t message, uint32_t param, uint32_t) {
  Overtaken& o = TheOvertaken();
  switch (message) {
    case kDataAvailableMsg:
      while (o.port->CharsWaiting()) o.port->ReadChar();
      o.port->ArmTimerTrigger(o.timer, 1, true);
      o.clock->AdvanceMs(MsFromTicks(1));
      o.port->ArmStatusTrigger(o.drained, 0, true);
      break;
    case kTimerTriggerMsg:
      if (o.rearm) {
        const std::vector<uint8_t> block(512, 'd');
        while (RaisedCode([&] { o.port->SendBlock(block.data(), block.size()); }) == 0) {
        }
      }
      o.port->ArmStatusTrigger(o.drained, 0, o.rearm);
      break;
    case kStatusTriggerMsg:
      if (param == o.drained) {
        std::lock_guard lock(o.mutex);
        o.queuedAtDrained.push_back(o.port->OutputQueued());
      }
      break;
    default:
      break;
  }
}

TEST_F(EngineEventTest, AFireOvertakenByANewArmingIsNotDelivered) {
  if (kWindowsBuild) GTEST_SKIP() << "needs a second line; the Windows run has one COM pair";
  for (const bool rearm : {false, true}) {
    SCOPED_TRACE(rearm ? "armed again over a full output" : "disarmed");
    PtyPair far;
    ComPort other(loop, clock);
    other.SetDevicePathResolver([&](uint16_t) { return far.SlavePath(); });
    other.SetOpen(true);
    Overtaken& o = TheOvertaken();
    o.port = &other.Engine();
    o.clock = &clock;
    o.timer = o.port->NewTimerTrigger();
    o.drained = o.port->NewStatusTrigger(StatusTriggerKind::OutputUsed);
    o.rearm = rearm;
    o.queuedAtDrained.clear();
    o.port->AddEngineHandler(OvertakingHandler);

    far.Write("go");
    ASSERT_TRUE(WaitFor([&] { return other.CharsWaitingForUi() == 2; }));
    ASSERT_TRUE(
        WaitFor([&] { return !o.port->CharsWaiting() && (other.OutputQueued() > 0) == rearm; }));
    RunBriefly();
    {
      std::lock_guard lock(o.mutex);
      EXPECT_THAT(o.queuedAtDrained, IsEmpty()) << "the fire of the earlier arming arrived";
    }
    if (!rearm) continue;

    // The far end takes everything: now the new arming fires, once, on an empty output.
    ASSERT_TRUE(WaitFor([&] {
      far.ReadExactly(65536, 20);
      std::lock_guard lock(o.mutex);
      return !o.queuedAtDrained.empty();
    }));
    RunBriefly();
    std::lock_guard lock(o.mutex);
    EXPECT_THAT(o.queuedAtDrained, ::testing::ElementsAre(0u));
  }
}

// The sender's rhythm: on a reply, send the next packet and arm the drained trigger; the far
// end reads the packet and replies at once. Every round must see its drained event.
struct PingPong {
  EnginePort* port = nullptr;
  TriggerHandle drained = 0;
  std::atomic<int> rounds{0};
  std::atomic<int> drainedEarly{0};  // drained calls that found output still queued
};

PingPong& ThePingPong() {
  static PingPong p;
  return p;
}

constexpr size_t kPacketSize = 1000;

void PingPongHandler(uint32_t message, uint32_t param, uint32_t) {
  PingPong& p = ThePingPong();
  if (message == kDataAvailableMsg) {
    while (p.port->CharsWaiting()) p.port->ReadChar();
    const std::vector<uint8_t> packet(kPacketSize, 'p');
    p.port->SendBlock(packet.data(), packet.size());
    p.port->ArmStatusTrigger(p.drained, 0, true);
  } else if (message == kStatusTriggerMsg && param == p.drained) {
    if (p.port->OutputQueued() != 0) ++p.drainedEarly;
    ++p.rounds;
  }
}

TEST_F(EngineEventTest, TheDrainedTriggerArmedAfterASendFiresInEveryRound) {
  constexpr int kRounds = 300;
  PingPong& p = ThePingPong();
  p.port = &engine;
  p.drained = engine.NewStatusTrigger(StatusTriggerKind::OutputUsed);
  p.rounds = 0;
  p.drainedEarly = 0;
  engine.AddEngineHandler(PingPongHandler);

  std::atomic<int> answered{0};
  std::atomic<bool> giveUp{false};
  std::thread farEnd([&] {
    for (int i = 0; i < kRounds && !giveUp; ++i) {
      // Answer as soon as the whole packet is here and its drained event has been delivered,
      // so that each round's events stay apart and every one of them can be counted.
      if (i > 0 && pty.ReadExactly(kPacketSize, 5000).size() != kPacketSize) return;
      while (p.rounds < i && !giveUp) std::this_thread::sleep_for(std::chrono::microseconds(50));
      pty.Write("y");
      ++answered;
    }
  });
  const bool done = WaitFor([&] { return p.rounds == kRounds; });
  giveUp = true;
  farEnd.join();
  ASSERT_TRUE(done) << "stalled after " << p.rounds << " rounds of " << kRounds;
  EXPECT_EQ(answered, kRounds);
  EXPECT_EQ(p.drainedEarly, 0);
}

}  // namespace
}  // namespace qv::test
