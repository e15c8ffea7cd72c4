// Several devices on one PC: one copy of the program per INI, all of one user, side by side.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "TypingWindow.h"
#include "support/AppRun.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qv::test::AppConfig;
using qv::test::AppRun;

// Every load of these INIs logs this line (a code out of range counts as no character), so
// each copy's count of it tells how often its window was shown.
constexpr const char* kShowNote = " Impostazione Character5=300 fuori intervallo";

AppConfig DeviceConfig(const char* mode, const char* iniName, const fs::path& runtime) {
  AppConfig config;
  config.mode = mode;
  config.iniName = iniName;
  config.runtimeDir = runtime;
  config.codes = {{"Character5", 300}, {"Postamble1", 13}};
  return config;
}

// A KR418 terminal, a terminal typed in keyboard emulation and a barcode reader, each on its
// own line and INI: every record reaches its own copy only, a second start with an INI shows
// that INI's copy, a copy of one INI on another's device is refused with its holder named, and
// "--quit" with an INI ends that INI's copy alone.
TEST(SeveralDevicesE2e, EachCopyServesItsOwnDeviceAndAnswersForItsOwnIni) {
  ASSERT_TRUE(qv::test::HaveDisplay()) << "DISPLAY is not set: run under Xvfb (test.sh does)";
  const qv::test::TempDir shared;
  const fs::path runtime = shared.Path() / "run";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  qv::test::TypingWindow window;

  AppRun store(DeviceConfig("KR418", "magazzino.INI", runtime));
  AppRun keyboard(DeviceConfig("EMULAZIONE TASTIERA", "banco.INI", runtime));
  AppRun reader(DeviceConfig("VO61/VU51", "cassa.INI", runtime));

  // One device after the other: two copies typing at once would interleave their keys.
  EXPECT_EQ(store.Terminal({"--record", "kr-1", "--record", "kr-2"}).exit, 0);
  EXPECT_EQ(keyboard.Terminal({"--record", R"(kb-1\r)"}).exit, 0);
  EXPECT_EQ(window.WaitForText(5, 10s), "kb-1\r");
  EXPECT_EQ(reader.Terminal({"--reader", "rd-1"}).exit, 0);
  const std::string typed = "kb-1\rrd-1\r";
  EXPECT_EQ(window.WaitForText(typed.size(), 10s), typed);
  EXPECT_EQ(store.DataFile(), "kr-1kr-2");
  EXPECT_FALSE(fs::exists(keyboard.Dir() / "data.txt"));
  EXPECT_FALSE(fs::exists(reader.Dir() / "data.txt"));

  // A second start with each INI shows that INI's window, and no other.
  AppRun* const copies[] = {&store, &keyboard, &reader};
  for (AppRun* started : copies) {
    qv::test::ToolProcess second(started->Command());
    EXPECT_EQ(second.Finish(10s), 0) << second.Errors();
    EXPECT_TRUE(started->AwaitStatus(kShowNote, 2, 10s)) << started->IniPath();
    EXPECT_EQ(second.Errors().find("Porta"), std::string::npos) << second.Errors();
  }
  for (AppRun* copy : copies) EXPECT_EQ(copy->StatusCount(kShowNote), 2u) << copy->IniPath();

  // The store's INI copied under another name: a copy of its own, refused the busy device.
  const fs::path twin = shared.Path() / "gemello.INI";
  fs::copy_file(store.IniPath(), twin);
  qv::test::ToolProcess intruder({store.Command().front(), "--config", twin.string()});
  EXPECT_TRUE(intruder.AwaitErrors(
      "Porta seriale in uso da quorvane (PID " + std::to_string(store.Pid()) + ")", 10s))
      << intruder.Errors();
  intruder.Signal(SIGTERM);
  EXPECT_EQ(intruder.Finish(10s), 0);

  // "--quit" with the reader's INI ends the reader's copy; the others go on storing.
  std::vector<std::string> quit = reader.Command();
  quit.push_back("--quit");
  qv::test::ToolProcess quitter(quit);
  EXPECT_EQ(quitter.Finish(15s), 0) << quitter.Errors();
  EXPECT_EQ(store.Terminal({"--record", "kr-3"}).exit, 0);
  EXPECT_EQ(store.DataFile(), "kr-1kr-2kr-3");
}

}  // namespace
