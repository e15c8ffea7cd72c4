// When status triggers fire. Modem lines cannot be moved on a pseudo-terminal, so the
// conditions are checked on the trigger table itself.
#include <gtest/gtest.h>

#include "common/ErrorCodes.h"
#include "link/port/ComPort.h"
#include "link/port/TriggerTable.h"

namespace qv {
namespace {

TEST(TriggerTableTest, StatusTriggersFireOnTheirConditionWithTheMeasuredValue) {
  struct Case {
    const char* what;
    StatusTriggerKind kind;
    uint32_t value;
    uint32_t modemAtArming;
    uint32_t queued;
    uint32_t modemNow;
    bool fires;
    uint16_t measured;
  } const cases[] = {
      {"exactly enough free space", StatusTriggerKind::OutputFree, 100, 0, 3996, 0, true, 100},
      {"one byte short of free space", StatusTriggerKind::OutputFree, 100, 0, 3997, 0, false, 0},
      {"driver holds more than a queue", StatusTriggerKind::OutputFree, 1, 0, 9000, 0, false, 0},
      {"drained", StatusTriggerKind::OutputUsed, 0, 0, 0, 0, true, 0},
      {"one byte still queued", StatusTriggerKind::OutputUsed, 0, 0, 1, 0, false, 0},
      {"at most the value queued", StatusTriggerKind::OutputUsed, 10, 0, 10, 0, true, 10},
      {"carrier unchanged", StatusTriggerKind::ModemStatus, 0x80, 0x80, 0, 0x90, false, 0},
      {"carrier lost", StatusTriggerKind::ModemStatus, 0x80, 0x80, 0, 0x10, true, 0x10},
      {"CTS dropped", StatusTriggerKind::ModemStatus, 0x10, 0x90, 0, 0x80, true, 0x80},
      {"an unwatched line moved", StatusTriggerKind::ModemStatus, 0x10, 0x90, 0, 0x30, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TriggerTable table;
    const int handle = table.NewStatus(c.kind);
    ASSERT_GT(handle, 0);
    const auto h = static_cast<TriggerHandle>(handle);
    ASSERT_EQ(table.ArmStatus(h, c.value, true, c.modemAtArming), err::kOk);
    EXPECT_TRUE(c.kind == StatusTriggerKind::ModemStatus ? table.WatchesModem()
                                                         : table.WatchesOutput());
    PortLevels levels;
    levels.outputQueued = c.queued;
    levels.modemStatus = c.modemNow;
    const auto fired = table.CollectDue(levels);
    ASSERT_EQ(fired.size(), c.fires ? 1u : 0u);
    if (c.fires) {
      EXPECT_EQ(fired[0].handle, h);
      EXPECT_EQ(fired[0].message, kStatusTriggerMsg);
      EXPECT_EQ(fired[0].measured, c.measured);
      EXPECT_TRUE(table.CollectDue(levels).empty()) << "a trigger fires once";
      EXPECT_FALSE(table.WatchesModem() || table.WatchesOutput());
    }
  }
}

TEST(TriggerTableTest, TimersComeFirstAndTheEarliestExpiryIsKnown) {
  TriggerTable table;
  const auto used = static_cast<TriggerHandle>(table.NewStatus(StatusTriggerKind::OutputUsed));
  const auto late = static_cast<TriggerHandle>(table.NewTimer());
  const auto early = static_cast<TriggerHandle>(table.NewTimer());
  EXPECT_FALSE(table.NextTimerMs().has_value());
  table.ArmStatus(used, 0, true, 0);
  table.ArmTimer(late, 4, true, 1000);
  table.ArmTimer(early, 2, true, 1000);
  EXPECT_EQ(table.NextTimerMs(), 1000 + 2 * 55);

  PortLevels levels;
  levels.nowMs = 1000 + 4 * 55;
  const auto fired = table.CollectDue(levels);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[0].message, kTimerTriggerMsg);
  EXPECT_EQ(fired[1].message, kTimerTriggerMsg);
  EXPECT_EQ(fired[2].handle, used);
  EXPECT_FALSE(table.NextTimerMs().has_value());
}

}  // namespace
}  // namespace qv
