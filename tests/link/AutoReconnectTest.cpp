// The device watch and the reopen after an unplug, on real files, links and pseudo-terminals.
// The watch's settle time is short here; the reconnect runs with the product's one second.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>

#include "link/DeviceWatch.h"
#include "support/FarEnd.h"
#include "support/LinkFixture.h"
#include "support/ProtocolCases.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs `loop` until `count` reports came from the watch, at most `limit`.
bool AwaitReports(StdUiLoop& loop, const std::atomic<int>& reports, int count,
                  std::chrono::milliseconds limit = 5s) {
  return loop.RunUntil([&] { return reports.load() >= count; }, limit);
}

struct WatchCase {
  const char* name;
  const char* watched;                         // relative to the temp folder
  std::function<void(const fs::path&)> bring;  // makes it appear, given the temp folder
  bool danglingLinkFirst = false;              // com1 -> elsewhere/pts1 is there from the start
};

void PrintTo(const WatchCase& c, std::ostream* os) { *os << c.name; }

const WatchCase kWatchCases[] = {
    {"FileMadeInItsFolder", "dev", [](const fs::path& d) { WriteFileBytes(d / "dev", ""); }},
    {"FoldersOnTheWayMadeLater", "serial/by-id/usb-1",
     [](const fs::path& d) {
       fs::create_directories(d / "serial/by-id");
       WriteFileBytes(d / "serial/by-id/usb-1", "");
     }},
    {"LinkMadeToAnExistingDevice", "com1",
     [](const fs::path& d) {
       WriteFileBytes(d / "pts1", "");
       fs::create_symlink(d / "pts1", d / "com1");
     }},
    // The link is there first; only its target appears later, in a folder nobody watches.
    {"TargetOfADanglingLinkMadeLater", "com1",
     [](const fs::path& d) { WriteFileBytes(d / "elsewhere/pts1", ""); }, true},
};

class DeviceWatchCases : public testing::TestWithParam<WatchCase> {};

TEST_P(DeviceWatchCases, ReportsOnceWhenThePathIsThereAndAgainOnlyAfterRetryIn) {
  TempDir dir;
  fs::create_directories(dir.Path() / "elsewhere");
  if (GetParam().danglingLinkFirst) {
    fs::create_symlink(dir.Path() / "elsewhere/pts1", dir.Path() / "com1");
  }
  StdUiLoop loop;
  loop.BindToCurrentThread();
  std::atomic<int> reports = 0;
  DeviceWatch watch((dir.Path() / GetParam().watched).string(), 20ms,
                    [&] { loop.Post([&] { ++reports; }); });
  EXPECT_FALSE(AwaitReports(loop, reports, 1, 100ms)) << "reported before the path existed";

  GetParam().bring(dir.Path());
  ASSERT_TRUE(AwaitReports(loop, reports, 1));
  EXPECT_FALSE(AwaitReports(loop, reports, 2, 100ms)) << "reported twice without RetryIn";

  watch.RetryIn(10ms);
  EXPECT_TRUE(AwaitReports(loop, reports, 2));
}

INSTANTIATE_TEST_SUITE_P(Table, DeviceWatchCases, testing::ValuesIn(kWatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceWatch, PathGoneBeforeTheRetryIsWaitedForAgain) {
  TempDir dir;
  const fs::path dev = dir.Path() / "dev";
  WriteFileBytes(dev, "");
  StdUiLoop loop;
  loop.BindToCurrentThread();
  std::atomic<int> reports = 0;
  DeviceWatch watch(dev.string(), 20ms, [&] { loop.Post([&] { ++reports; }); });
  ASSERT_TRUE(AwaitReports(loop, reports, 1)) << "a path there at the start is reported";
  fs::remove(dev);
  watch.RetryIn(0ms);
  EXPECT_FALSE(AwaitReports(loop, reports, 2, 100ms));
  WriteFileBytes(dev, "");
  EXPECT_TRUE(AwaitReports(loop, reports, 2));
}

// A link name in a temp folder standing for the adapter's /dev/serial/by-id name, and the pty
// pair behind it standing for the adapter.
class Plug {
 public:
  explicit Plug(const fs::path& link) : link_(link) { In(); }
  void In() {
    far_ = std::make_unique<FarEnd>();
    fs::create_symlink(far_->SlavePath(), link_);
  }
  void Out() {
    fs::remove(link_);
    far_.reset();
  }
  FarEnd& Far() { return *far_; }

 private:
  fs::path link_;
  std::unique_ptr<FarEnd> far_;
};

struct ReconnectRig {
  ReconnectRig() : settings(DefaultSettings(dir.File("dati.txt"))) {
    loop.BindToCurrentThread();
    UseTestLine(settings);
    link = std::make_unique<TerminalLink>(settings, ui, loop, SteadyClock::Instance(), nullptr, "");
    link->Port().SetDevicePathResolver([this](uint16_t) { return linkPath.string(); });
  }
  bool AwaitOpen(bool open, std::chrono::milliseconds limit = 5s) {
    return loop.RunUntil([&] { return link->Port().Open() == open; }, limit);
  }
  bool Has(const std::string& part) const {
    for (const auto& line : ui.status) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::string Status() const {
    std::string all;
    for (const auto& line : ui.status) all += "\n" + line;
    return all;
  }

  TempDir dir;
  fs::path linkPath = dir.Path() / "com1";
  StdUiLoop loop;
  RecordingUi ui;
  AppSettings settings;
  std::unique_ptr<TerminalLink> link;
};

TEST(AutoReconnect, UnpluggedDeviceBackUnderItsNameIsReopenedWithoutBoxesAndStoresRecords) {
  ReconnectRig rig;
  Plug plug(rig.linkPath);
  rig.link->OpenConnection();
  ASSERT_TRUE(rig.link->Port().Open());
  rig.ui = RecordingUi{};

  plug.Out();
  ASSERT_TRUE(rig.AwaitOpen(false));
  rig.loop.RunUntil([&] { return rig.Has(" In attesa di Com1"); }, 2s);
  plug.In();
  ASSERT_TRUE(rig.AwaitOpen(true)) << rig.Status();

  EXPECT_EQ(rig.ui.status.size(), 5u) << rig.Status();
  EXPECT_TRUE(rig.Has(" Seriale Com1 scollegata (")) << rig.Status();
  EXPECT_TRUE(rig.Has(" In attesa di Com1 (" + rig.linkPath.string() + "): ")) << rig.Status();
  EXPECT_TRUE(rig.Has(" Seriale Aperta Com1, 9600, NONE, 8, 1")) << rig.Status();
  EXPECT_TRUE(rig.Has(" Seriale Com1 ricollegata dopo ")) << rig.Status();
  EXPECT_EQ(rig.ui.clears, 0) << "an automatic reopen keeps the log of what happened";
  EXPECT_TRUE(rig.ui.messages.empty());
  EXPECT_TRUE(rig.ui.sleeps.empty()) << "the watch has waited already";

  plug.Far().Send(Frame("@13") + Frame("@3198") + Frame("@2BAC"));
  rig.loop.RunUntil([&] { return !plug.Far().Received().empty(); }, 5s);
  EXPECT_EQ(plug.Far().Received(), "o");
  rig.loop.RunUntil([&] { return !ReadFileBytes(rig.settings.NomeFile).empty(); }, 2s);
  EXPECT_EQ(ReadFileBytes(rig.settings.NomeFile), "BAC");
}

TEST(AutoReconnect, RefusedReopenIsRetriedWithOneLineAndNoBox) {
  ReconnectRig rig;
  Plug plug(rig.linkPath);
  rig.link->OpenConnection();
  ASSERT_TRUE(rig.link->Port().Open());
  plug.Out();
  ASSERT_TRUE(rig.AwaitOpen(false));
  rig.ui = RecordingUi{};

  // Back, but not yet a serial device (as before udev has finished with it).
  WriteFileBytes(rig.dir.Path() / "not-a-tty", "");
  fs::create_symlink(rig.dir.Path() / "not-a-tty", rig.linkPath);
  rig.loop.RunUntil([&] { return rig.Has(" non riuscita ("); }, 3s);
  rig.loop.RunUntil([] { return false; }, 2500ms);  // the second and third attempts
  EXPECT_EQ(rig.ui.status.size(), 1u) << rig.Status();
  EXPECT_TRUE(rig.Has(" Riapertura Com1 non riuscita (")) << rig.Status();
  EXPECT_TRUE(rig.ui.messages.empty());
  EXPECT_TRUE(rig.ui.errors.empty());

  fs::remove(rig.linkPath);
  plug.In();
  EXPECT_TRUE(rig.AwaitOpen(true, 8s)) << rig.Status();
}

TEST(AutoReconnect, MissingAtConnectIsWaitedForAndDisconnectEndsTheWait) {
  ReconnectRig rig;
  rig.link->OpenConnection();
  EXPECT_EQ(rig.ui.messages.size(), 1u) << "the user's own attempt still says why it failed";
  EXPECT_TRUE(rig.Has(" In attesa di Com1 (")) << rig.Status();
  EXPECT_FALSE(rig.Has("Connetti")) << rig.Status();
  Plug plug(rig.linkPath);
  ASSERT_TRUE(rig.AwaitOpen(true)) << rig.Status();

  plug.Out();
  ASSERT_TRUE(rig.AwaitOpen(false));
  rig.link->CloseConnection();  // "Disconnetti" while waiting
  plug.In();
  EXPECT_FALSE(rig.AwaitOpen(true, 2500ms)) << "reopened after the user disconnected";
}

// A device that is there but refused sends no event when that changes: nothing would open it
// by itself, so nothing waits for it, and the user is told to use "Connetti".
TEST(AutoReconnect, RefusedAtConnectIsNotWaitedForAndConnectIsCalledFor) {
  ReconnectRig rig;
  WriteFileBytes(rig.dir.Path() / "not-a-tty", "");
  fs::create_symlink(rig.dir.Path() / "not-a-tty", rig.linkPath);
  rig.link->OpenConnection();
  EXPECT_FALSE(rig.link->Port().Open());
  EXPECT_EQ(rig.ui.messages.size(), 1u);
  EXPECT_EQ(rig.ui.status.back(), " Seriale Com1 non aperta: usare Connetti per riaprirla")
      << rig.Status();
  EXPECT_FALSE(rig.Has(" In attesa di Com1")) << rig.Status();
}

}  // namespace
}  // namespace qv::test
