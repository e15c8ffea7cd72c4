// The program left alone across an unplug: its device (a pty pair behind a link name, as a
// USB adapter is behind its /dev/serial/by-id name) goes away and comes back under the same
// name, and the program reopens it with nobody pressing "Connetti".
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <map>
#include <set>

#include "RetryingTerminal.h"
#include "support/AppRun.h"

namespace {

using namespace std::chrono_literals;
using qv::test::AppConfig;
using qv::test::AppRun;
using qv::test::RetryingTerminal;

const std::string kWaiting = " In attesa di Com1 (";
const std::string kBack = " Seriale Com1 ricollegata dopo ";
const std::string kStored = " Dati Arrivati Correttamente";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ReconnectE2e, DeviceBackUnderTheSameNameIsReopenedAndTheNextRecordStored) {
  AppConfig config;
  config.mapLinkName = true;
  AppRun app(config);
  auto before = app.Terminal({"--record", "BEFORE UNPLUG"});
  ASSERT_EQ(before.exit, 0) << before.err << before.out;

  app.Unplug();
  ASSERT_TRUE(app.AwaitStatus(kWaiting, 1, 10s));
  {
    // A pty held meanwhile gives the new pair other numbers: only the link name stays.
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    app.Replug();
    close(master);
    close(slave);
  }
  ASSERT_TRUE(app.AwaitStatus(kBack, 1, 10s));

  const auto after = app.Terminal({"--record", "AFTER REPLUG"});
  EXPECT_EQ(after.exit, 0) << after.err << after.out;
  EXPECT_TRUE(Contains(after.out, "\"o\" 1")) << after.out;
  EXPECT_EQ(app.DataFile(), "BEFORE UNPLUGAFTER REPLUG");

  app.Stop();
  const std::string& log = app.StatusLog();
  const size_t lost = log.find(" Seriale Com1 scollegata");
  const size_t waiting = log.find(kWaiting + (app.Dir() / "com1").string() + ")");
  const size_t back = log.find(kBack);
  ASSERT_NE(lost, std::string::npos) << log;
  ASSERT_NE(waiting, std::string::npos) << log;
  ASSERT_NE(back, std::string::npos) << log;
  EXPECT_LT(lost, waiting) << log;
  EXPECT_LT(waiting, back) << log;
  EXPECT_FALSE(Contains(log.substr(back), "scollegata")) << log;
  // The device is reopened by itself: nothing may tell the user to press "Connetti".
  EXPECT_FALSE(Contains(log, "Connetti")) << log;
}

// A terminal that keeps sending, and sends a record again after 300 ms without an answer,
// while its line is unplugged and plugged back twenty times. While the adapter is away and
// settling, the terminal's copies pile up in the new device: none of them may be answered
// once the program has reopened it, or every later answer would belong to the record before.
TEST(ReconnectE2e, ReplugsWhileTheTerminalSendsLoseNoRecordAndAnswerEachCopyForItself) {
  constexpr size_t kReplugs = 20;
  AppConfig config;
  config.baud = 9600;
  config.mapLinkName = true;
  AppRun app(config);
  RetryingTerminal terminal((app.Dir() / "terminal").string());

  for (size_t i = 1; i <= kReplugs; ++i) {
    SCOPED_TRACE(i);
    // A few records between two unplugs, so every unplug finds the terminal busy.
    const size_t stored = app.StatusCount(kStored);
    ASSERT_TRUE(app.AwaitStatus(kStored, stored + 2, 20s));
    app.Unplug();
    ASSERT_TRUE(app.AwaitStatus(kWaiting, i, 10s));
    app.Replug();
    ASSERT_TRUE(app.AwaitStatus(kBack, i, 10s));
  }
  const size_t stored = app.StatusCount(kStored);
  ASSERT_TRUE(app.AwaitStatus(kStored, stored + 2, 20s));
  terminal.Finish();
  // A copy still on its way may be stored after the last answer. The line is read in order:
  // once a last record sent after everything else is in the file, nothing more will follow.
  const std::string last(RetryingTerminal::RecordLength(), 'Z');
  terminal.SendOnce(last);
  std::string data = app.DataFile();
  for (size_t seen = app.StatusCount(kStored); !data.ends_with(last);) {
    ASSERT_TRUE(app.AwaitStatus(kStored, ++seen, 10s)) << "the last record was not stored";
    data = app.DataFile();
  }
  data.resize(data.size() - last.size());
  app.Stop();
  ASSERT_EQ(data.size() % RetryingTerminal::RecordLength(), 0u) << data;
  std::map<std::string, int> inFile;
  for (size_t at = 0; at < data.size(); at += RetryingTerminal::RecordLength()) {
    ++inFile[data.substr(at, RetryingTerminal::RecordLength())];
  }
  const std::set<std::string> answered(terminal.Answered().begin(), terminal.Answered().end());
  EXPECT_GE(answered.size(), kReplugs);
  for (const std::string& record : answered) {
    EXPECT_TRUE(inFile.contains(record)) << record << " was answered \"o\" and is not stored";
  }
  for (const auto& [record, copies] : inFile) {
    const auto sent = terminal.Sends().find(record);
    ASSERT_NE(sent, terminal.Sends().end()) << record << " stored, never sent";
    EXPECT_LE(copies, sent->second) << record << " stored more often than it was sent";
  }
}

}  // namespace
