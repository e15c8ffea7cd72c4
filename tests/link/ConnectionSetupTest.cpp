#include <gtest/gtest.h>

#include "common/Clock.h"
#include "common/StdUiLoop.h"
#include "link/ConnectionSetup.h"
#include "support/BuildPlatform.h"
#include "support/FarEnd.h"
#include "support/LinkFixture.h"
#include "support/ProtocolCases.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// A port on the far end's pty, settings for port 1 at 9600 8N1.
struct PortOnPty {
  PortOnPty() {
    loop.BindToCurrentThread();
    UseTestLine(settings);
    port.SetDevicePathResolver([path = far.SlavePath()](uint16_t) { return path; });
  }
  FarEnd far;
  StdUiLoop loop;
  ComPort port{loop, SteadyClock::Instance()};
  RecordingUi ui;
  AppSettings settings;
};

struct OpenRow {
  const char* flow;
  HwFlowOptions hw;
  SwFlowOption sw;
};

// Flow control is compared with letter case; the line shows the text as stored either way.
TEST(ConnectionSetup, OpensLogsAndAppliesTheFlowControl) {
  constexpr HwFlowOptions kAllHw = hwfUseDTR | hwfUseRTS | hwfRequireDSR | hwfRequireCTS;
  const OpenRow rows[] = {
      {"NESSUNO", 0, SwFlowOption::swfNone},  {"HARDWARE", kAllHw, SwFlowOption::swfNone},
      {"SOFTWARE", 0, SwFlowOption::swfBoth}, {"hardware", 0, SwFlowOption::swfNone},
      {"", 0, SwFlowOption::swfNone},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.flow);
    PortOnPty s;
    s.settings.ControlloFlusso = row.flow;
    OpenConnection(s.port, s.settings, s.ui);
    EXPECT_TRUE(s.port.Open()) << testing::PrintToString(s.ui.messages);
    EXPECT_EQ(
        s.ui.status,
        (std::vector<std::string>{
            std::string(" Seriale Aperta Com1, 9600, NONE, 8, 1, Controllo di flusso ") + row.flow,
            " Attesa Dati Dalla Seriale"}));
    EXPECT_EQ(s.ui.sleeps, std::vector{1000ms});
    EXPECT_EQ(s.ui.clears, 1);
    EXPECT_EQ(s.port.HWFlowOptions(), row.hw);
    EXPECT_EQ(s.port.SWFlowOptions(), row.sw);
  }
}

// The failure line carries the parity word, the device and the error; an unknown parity code
// leaves the port's own.
TEST(ConnectionSetup, FailureLineNamesTheLineAndTheDevice) {
  if (kWindowsBuild) GTEST_SKIP() << "the Linux hints; the Windows ones have a test of their own";
  const std::pair<uint16_t, const char*> rows[] = {
      {0, "Com9, 9600, NONE, 8, 1"}, {1, "Com9, 9600, EVEN, 8, 1"},  {2, "Com9, 9600, MARK, 8, 1"},
      {3, "Com9, 9600, ODD, 8, 1"},  {4, "Com9, 9600, SPACE, 8, 1"}, {7, "Com9, 9600, , 8, 1"},
  };
  for (const auto& [parity, line] : rows) {
    PortOnPty s;
    s.port.SetParity(Parity::pEven);
    s.port.SetDevicePathResolver([](uint16_t) { return std::string("/nonexistent/ttyS8"); });
    s.settings.Porta = 9;
    s.settings.Parity = parity;
    OpenConnection(s.port, s.settings, s.ui, OpenRequest::kUser,
                   [] { return std::vector<std::string>{}; });
    EXPECT_FALSE(s.port.Open());
    EXPECT_EQ(s.ui.status,
              (std::vector<std::string>{
                  std::string(" Errore Apertura Seriale ") + line +
                      " (/nonexistent/ttyS8: File not found)",
                  " /nonexistent/ttyS8 non esiste e non c'\xE8 nessun dispositivo seriale"}));
    if (parity == 7) {
      EXPECT_EQ(s.port.GetParity(), Parity::pEven);
    }
  }
}

// The devices that do exist are named after the missing one (which ones the platform lists
// has tests of its own).
TEST(ConnectionSetup, MissingDeviceListsTheSerialDevicesThatExist) {
  if (kWindowsBuild) GTEST_SKIP() << "the Linux hints; the Windows ones have a test of their own";
  PortOnPty s;
  s.settings.Porta = 9;
  s.port.SetDevicePathResolver([](uint16_t) { return std::string("/nonexistent/ttyUSB7"); });
  s.ui.status.emplace_back("from before");
  OpenConnection(s.port, s.settings, s.ui, OpenRequest::kUser, [] {
    return std::vector<std::string>{"/dev/serial/by-id/usb-KR418", "/dev/ttyS0", "/dev/ttyUSB0"};
  });
  EXPECT_FALSE(s.port.Open());
  EXPECT_EQ(s.ui.messages, std::vector<std::string>{
                               "Errore Apertura Porta Seriale, Controllare parametri. Errore = "
                               "File not found"});
  EXPECT_EQ(s.ui.status,
            (std::vector<std::string>{
                " Errore Apertura Seriale Com9, 9600, NONE, 8, 1 (/nonexistent/ttyUSB7: File not "
                "found)",
                " /nonexistent/ttyUSB7 non esiste; dispositivi seriali presenti: "
                "/dev/serial/by-id/usb-KR418, /dev/ttyS0, /dev/ttyUSB0"}));
}

// A device map entry that names a file, or a device of another kind.
TEST(ConnectionSetup, ADeviceThatIsNoSerialPortIsNamed) {
  if (kWindowsBuild) GTEST_SKIP() << "a plain file opened as a serial port is Linux's ENOTTY";
  TempDir dir;
  dir.Write("not-a-port", "");
  PortOnPty s;
  s.port.SetDevicePathResolver([&](uint16_t) { return dir.File("not-a-port"); });
  OpenConnection(s.port, s.settings, s.ui);
  EXPECT_FALSE(s.port.Open());
  ASSERT_EQ(s.ui.status.size(), 2u);
  EXPECT_TRUE(s.ui.status[0].starts_with(" Errore Apertura Seriale Com1, 9600, NONE, 8, 1 (" +
                                         dir.File("not-a-port") + ": "))
      << s.ui.status[0];
  EXPECT_EQ(s.ui.status[1], " " + dir.File("not-a-port") +
                                " non \xE8 una porta seriale: correggere la porta o la sua voce "
                                "in [Device Map] nel file di configurazione");
}

TEST(ConnectionSetup, PortHeldElsewhereIsAccessDenied) {
  if (kWindowsBuild) GTEST_SKIP() << "Wine lets a second program open a COM port that is held";
  PortOnPty s;
  ComPort other(s.loop, SteadyClock::Instance());
  other.SetDevicePathResolver([path = s.far.SlavePath()](uint16_t) { return path; });
  other.SetOpen(true);
  OpenConnection(s.port, s.settings, s.ui);
  EXPECT_FALSE(s.port.Open());
  EXPECT_EQ(s.ui.messages, std::vector<std::string>{
                               "Errore Apertura Porta Seriale, Controllare parametri. Errore = "
                               "File access denied"});
  ASSERT_EQ(s.ui.status.size(), 2u);
  EXPECT_EQ(s.ui.status[0], " Errore Apertura Seriale Com1, 9600, NONE, 8, 1 (" +
                                s.far.SlavePath() + ": File access denied)");
  EXPECT_NE(s.ui.status[1].find("dialout"), std::string::npos);
}

TEST(ConnectionSetup, ConnectWhileConnectedReopensAndDisconnectLogsOnce) {
  PortOnPty s;
  OpenConnection(s.port, s.settings, s.ui);
  OpenConnection(s.port, s.settings, s.ui);
  EXPECT_TRUE(s.port.Open());
  EXPECT_EQ(s.ui.clears, 2);
  EXPECT_EQ(s.ui.sleeps, (std::vector{1000ms, 1000ms}));
  EXPECT_EQ(s.ui.status.size(), 2u);  // the logs were emptied before the second opening
  CloseConnection(s.port, s.settings, s.ui);
  CloseConnection(s.port, s.settings, s.ui);
  EXPECT_FALSE(s.port.Open());
  EXPECT_EQ(s.ui.status.back(), " Seriale Com 1 Chiusa");
  EXPECT_EQ(s.ui.status.size(), 3u);
}

// An unplugged cable: the port closes itself, the status log says so, and "Connetti" (a fresh
// OpenConnection) gets the line back once the device returns.
TEST(ConnectionSetup, LostDeviceIsReportedAndConnectOpensAgain) {
  if (kWindowsBuild) GTEST_SKIP() << "the Windows run cannot unplug its cable (socat holds it)";
  TempDir dir;
  LinkFixture f(DefaultSettings(dir.File("dati.txt")));
  ASSERT_TRUE(f.link->Port().Open());
  f.far.HangUp();
  ASSERT_TRUE(f.loop.RunUntil([&] { return !f.link->Port().Open(); }, 5s));
  ASSERT_EQ(f.ui.status.size(), 2u);
  EXPECT_TRUE(f.ui.status[0].starts_with(" Seriale Com1 scollegata (")) << f.ui.status[0];
  EXPECT_TRUE(f.ui.status[0].ends_with(")")) << f.ui.status[0];
  // Then the device is waited for (the wait itself has its own tests), and the two lines say
  // the same thing: it comes back by itself.
  EXPECT_TRUE(f.ui.status[1].starts_with(" In attesa di Com1 (")) << f.ui.status[1];
  EXPECT_TRUE(f.ui.status[1].ends_with("): si riapre da sola quando torna")) << f.ui.status[1];

  FarEnd replacement;
  f.link->Port().SetDevicePathResolver([path = replacement.SlavePath()](uint16_t) { return path; });
  f.link->OpenConnection();
  EXPECT_TRUE(f.link->Port().Open());
  replacement.Send(Frame("@11") + Frame("@2A"));
  ASSERT_TRUE(f.loop.RunUntil([&] { return replacement.Received() == "o"; }, 5s));
}

}  // namespace
}  // namespace qv::test
