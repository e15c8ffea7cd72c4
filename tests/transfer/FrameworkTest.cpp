#include <gtest/gtest.h>

#include <vector>

#include "MemoryPort.h"
#include "common/ErrorCodes.h"
#include "common/Errors.h"
#include "common/StdUiLoop.h"
#include "transfer/Framework.h"
#include "transfer/Ticks.h"

namespace qv::test {
namespace {

struct Recorder : TransferNotifyTarget {
  void HandleStatus(uint16_t o) override { status.push_back(o); }
  void HandleLog(uint16_t) override {}
  bool HandleNextFile(std::string&) override { return false; }
  void HandleFinish(int code) override { finish.push_back(code); }
  void HandleError(int code) override { errors.push_back(code); }
  std::vector<uint16_t> status;
  std::vector<int> finish;
  std::vector<int> errors;
};

struct FrameworkFixture : ::testing::Test {
  FrameworkFixture() {
    ui.BindToCurrentThread();
    SetNotifyWindow(*r, std::make_shared<NotifyWindow>(ui, &notes));
  }
  StdUiLoop ui;
  Recorder notes;
  MemoryPort port;
  std::unique_ptr<TransferRecord> r = InitTransferRecord(&port, 0);
};

TEST(Ticks, ConversionsAndTimers) {
  EXPECT_EQ(SecondsToTicks(1), 18);
  EXPECT_EQ(SecondsToTicks(60), 1092);
  EXPECT_EQ(TicksToSeconds(1092), 60);
  EXPECT_EQ(TicksToSeconds(0), 0);
  ManualClock clock(55 * 1000);
  TimerRecord t;
  TimerStart(clock, t, 10);
  EXPECT_FALSE(TimerIsExpired(clock, t));
  EXPECT_EQ(TimerRemaining(clock, t), 10);
  clock.AdvanceMs(55 * 4);
  EXPECT_EQ(TimerElapsed(clock, t), 4);
  EXPECT_EQ(TimerRemaining(clock, t), 6);
  clock.AdvanceMs(55 * 7);
  EXPECT_TRUE(TimerIsExpired(clock, t));
  EXPECT_EQ(TimerRemaining(clock, t), 0);
  TimerStart(clock, t, kMaxTimerTicks + 100);
  EXPECT_EQ(t.ExpireTicks - t.StartTicks, kMaxTimerTicks);
}

TEST_F(FrameworkFixture, FinishMapsTheStatusOnlyWhenNoErrorIsSet) {
  struct Case {
    int errorCode, status, expected;
  };
  for (const Case c :
       {Case{0, status::kCancelRequested, err::kCancelRequested}, Case{0, status::kEndOfFile, 0},
        Case{0, status::kTimeout, err::kFatalTimeout},
        Case{0, status::kAborted, err::kProtocolAborted},
        Case{0, status::kCarrierLost, err::kCarrierLost},
        Case{err::kFileNotFound, status::kCancelRequested, err::kFileNotFound}}) {
    r->ErrorCode = c.errorCode;
    r->ProtocolStatus = c.status;
    r->ProtocolType = ProtocolKind::ptKermit;
    FinishProtocol(*r);
    EXPECT_EQ(r->ErrorCode, c.expected);
  }
  EXPECT_TRUE(notes.finish.empty());  // posted, not yet run
  ui.ProcessPending();
  EXPECT_EQ(notes.finish, (std::vector<int>{-6005, 0, -6006, -6016, -6014, -2}));
  EXPECT_EQ(port.log.back(), "15/8 ErrorCode:-2");
}

TEST_F(FrameworkFixture, StatusUpdatesOpenAndCloseATransfer) {
  ShowLastStatus(*r);
  EXPECT_TRUE(notes.status.empty());
  ShowFirstStatus(*r);
  ShowFirstStatus(*r);
  ShowLastStatus(*r);
  ShowLastStatus(*r);
  EXPECT_EQ(notes.status, (std::vector<uint16_t>{kStatusFirst, 0, 0, kStatusLast}));
  EXPECT_EQ(r->InProgress, 0);
}

TEST_F(FrameworkFixture, StartOnAClosedPortFinishesWithFileNotOpen) {
  port.open = false;
  StartProtocol(
      *r, ProtocolKind::ptKermit, [](TransferRecord&) {}, nullptr);
  ui.ProcessPending();
  EXPECT_EQ(notes.finish, std::vector<int>{err::kFileNotOpen});
  EXPECT_TRUE(port.triggers.empty());
}

TEST_F(FrameworkFixture, NoTriggerLeftRaisesAndFinishesNothing) {
  port.maxTriggers = 3;
  EXPECT_THROW(
      {
        try {
          StartProtocol(
              *r, ProtocolKind::ptKermit, [](TransferRecord&) {}, nullptr);
        } catch (const ECommException& e) {
          EXPECT_EQ(e.ErrorCode(), err::kNoMoreTriggers);
          throw;
        }
      },
      ECommException);
  ui.ProcessPending();
  EXPECT_TRUE(notes.finish.empty());
}

TEST_F(FrameworkFixture, StartRegistersTheEntryAndNoCarrierEndsIt) {
  static int calls = 0;
  calls = 0;
  const EngineHandler entry = [](uint32_t, uint32_t, uint32_t) { ++calls; };
  StartProtocol(
      *r, ProtocolKind::ptKermit, [](TransferRecord&) {}, entry);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(FindRecord(uint32_t{port.DispatcherHandle()} << 16), r.get());
  EXPECT_EQ(port.handlers.size(), 1u);
  EXPECT_TRUE(port.Armed(r->StatusTimer));
  FinishProtocol(*r);
  EXPECT_TRUE(port.handlers.empty());
  EXPECT_TRUE(port.triggers.empty());
  EXPECT_EQ(FindRecord(uint32_t{port.DispatcherHandle()} << 16), nullptr);

  r->ErrorCode = 0;
  r->Options = option::kAbortNoCarrier;
  port.carrier = false;
  StartProtocol(
      *r, ProtocolKind::ptKermit, [](TransferRecord&) {}, entry);
  ui.ProcessPending();
  EXPECT_EQ(notes.finish.back(), err::kCarrierLost);
  EXPECT_TRUE(port.handlers.empty());
}

TEST_F(FrameworkFixture, FiguresForTheStatusDisplay) {
  EXPECT_EQ(StatusText(4724), "");
  EXPECT_EQ(StatusText(4700), "OK");
  EXPECT_EQ(StatusText(4730), "");

  r->BlockLen = 80;
  r->Overhead = 20;
  r->BytesTransferred = 1000;
  port.queued = 79;
  EXPECT_EQ(GetBytesTransferred(*r), 1000);
  port.queued = 200;  // two whole blocks: 200 - 2 * 20 not yet sent
  EXPECT_EQ(GetBytesTransferred(*r), 840);
  port.queued = 4000;
  EXPECT_EQ(GetBytesTransferred(*r), 0);
  r->FileSize = 500;
  EXPECT_EQ(GetBytesRemaining(*r), 500);

  UpdateLineSpeed(*r, 9600);
  EXPECT_EQ(r->CharsPerSecond, 960);
  EXPECT_EQ(EstimateSeconds(*r, 0), 0);
  EXPECT_EQ(EstimateSeconds(*r, 7680), 10);
  r->CharsPerSecond = 0;
  EXPECT_EQ(EstimateSeconds(*r, 7680), 0);
}

TEST_F(FrameworkFixture, LineSpeedCountsDataAndParityBits) {
  struct Case {
    bool open;
    LineSettings line;
    int32_t cps;
  };
  for (const Case c : {Case{false, {57600, Parity::pEven, 7, 1}, 5760},
                       Case{true, {57600, Parity::pNone, 8, 2}, 5760},
                       Case{true, {57600, Parity::pEven, 8, 1}, 5236}}) {
    port.open = c.open;
    port.line = c.line;
    UpdateLineSpeed(*r, 57600);
    EXPECT_EQ(r->CharsPerSecond, c.cps);
  }
}

TEST_F(FrameworkFixture, ReportErrorKeepsTheLatestCode) {
  ReportError(*r, -2);
  ReportError(*r, -6007);
  EXPECT_EQ(r->ErrorCode, -6007);
  EXPECT_EQ(notes.errors, (std::vector<int>{-2, -6007}));
}

}  // namespace
}  // namespace qv::test
