// The program left alone across an unplug: its device (a pty pair behind a link name, as a
// USB adapter is behind its /dev/serial/by-id name) goes away and comes back under the same
// name, and the program reopens it with nobody pressing "Connetti".
#include <gtest/gtest.h>

#include <pty.h>
#include <thread>
#include <unistd.h>

#include "AppRun.h"

namespace {

using namespace std::chrono_literals;
using qv::test::AppConfig;
using qv::test::AppRun;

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
  // Long enough for the program to notice and settle into waiting; the device stays away
  // for longer than a reopen attempt would take.
  std::this_thread::sleep_for(3s);
  {
    // A pty held meanwhile gives the new pair other numbers: only the link name stays.
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    app.Replug();
    close(master);
    close(slave);
  }
  app.WaitUntilPortHeld();
  std::this_thread::sleep_for(2s);

  const auto after = app.Terminal({"--record", "AFTER REPLUG"});
  EXPECT_EQ(after.exit, 0) << after.err << after.out;
  EXPECT_TRUE(Contains(after.out, "\"o\" 1")) << after.out;
  EXPECT_EQ(app.DataFile(), "BEFORE UNPLUGAFTER REPLUG");

  app.Stop();
  const std::string& log = app.StatusLog();
  const size_t lost = log.find(" Seriale Com1 scollegata");
  const size_t waiting = log.find(" In attesa di Com1 (" + (app.Dir() / "com1").string() + ")");
  const size_t back = log.find(" Seriale Com1 ricollegata dopo ");
  ASSERT_NE(lost, std::string::npos) << log;
  ASSERT_NE(waiting, std::string::npos) << log;
  ASSERT_NE(back, std::string::npos) << log;
  EXPECT_LT(lost, waiting) << log;
  EXPECT_LT(waiting, back) << log;
  EXPECT_FALSE(Contains(log.substr(back), "scollegata")) << log;
}

}  // namespace
