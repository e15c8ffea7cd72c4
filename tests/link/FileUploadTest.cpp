#include <gtest/gtest.h>

#include "LinkFixture.h"
#include "ProtocolCases.h"
#include "link/FileUpload.h"
#include "support/BuildPlatform.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

TEST(FileUpload, CountsRegularVisibleFilesWhoseNamesHoldADot) {
  if (kWindowsBuild) GTEST_SKIP() << "Windows drops a name's final dot and hides no dot files";
  TempDir dir;
  for (const char* name : {"a.txt", "b.dat", "end.", "README", ".hidden.txt", "Dati1.txt",
                           "Datix", "sub.d/inner.txt", "only/sub.d/x.txt", "only/.h.txt"}) {
    std::filesystem::create_directories((dir.Path() / name).parent_path());
    dir.Write(name, "x");
  }
  const std::string root = dir.Path().string();
  const std::pair<std::string, int> rows[] = {
      {root + "/", 4},             // a.txt b.dat end. Dati1.txt
      {root + "/Dati", 1},         // no separator: "Dati" is a name prefix in the parent
      {root + "/only/", 0},        // sub-folders and hidden files only
      {root + "/missing/", 0},
      {root + "/sub.d/", 1},
  };
  for (const auto& [folder, count] : rows) EXPECT_EQ(CountFilesToSend(folder), count) << folder;
}

TEST(FileUpload, ComponentIsConfiguredForTheTerminal) {
  TempDir dir;
  LinkFixture f(DefaultSettings(dir.File("dati.txt")));
  TTransferProtocol& p = f.link->MyProtocol();
  EXPECT_EQ(p.ProtocolType(), TProtocolType::ptKermit);
  EXPECT_EQ(p.BlockCheckMethod(), TBlockCheckMethod::bcmChecksum);
  EXPECT_EQ(p.FileMask(), "*.*");
  EXPECT_EQ(p.HandshakeWait(), 1092u);
  EXPECT_EQ(p.FinishWait(), 10u);
  EXPECT_EQ(p.Overhead(), 20u);
  EXPECT_EQ(p.StatusInterval(), 10u);
  EXPECT_EQ(p.KermitPadCharacter(), 0);
  EXPECT_FALSE(p.UpcaseFileNames());
  EXPECT_EQ(p.ComPort(), &f.link->PortaSeriale().Engine());
}

// A transfer starts on EOT; a second EOT while it runs is refused by the component and
// reported; cancelling it ends the exchange with the cancel code and the resume command.
TEST(FileUpload, StartRefusedWhileRunningThenCancelled) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "out");
  dir.Write("out/alpha.txt", "alpha");
  AppSettings settings = DefaultSettings(dir.File("dati.txt"));
  settings.NomeCartella = dir.File("out") + "/";
  LinkFixture f(settings);
  f.far.Send("\x04");
  f.loop.RunUntil([&] { return !f.ui.statusWindow.empty(); }, 5s);
  EXPECT_EQ(f.ui.status, std::vector<std::string>{" Inizio Trasferimento file al Terminale"});
  EXPECT_EQ(f.link->MyProtocol().FileMask(), settings.NomeCartella + "*.*");
  EXPECT_TRUE(f.far.AwaitReceived(2, 2000));  // "?" and the start of the Send-Init packet

  f.far.Send("\x04");
  f.loop.RunUntil([&] { return f.ui.status.size() >= 3; }, 5s);
  const std::string refused = "Errore nel Trasferimento dei file (Transfer already in progress)";
  const std::string start = " Inizio Trasferimento file al Terminale";
  EXPECT_EQ(f.ui.status, (std::vector<std::string>{start, start, " " + refused}));
  EXPECT_EQ(f.ui.messages, std::vector<std::string>{refused});
  EXPECT_EQ(f.ui.statusWindow, std::vector<bool>{true});

  f.link->MyProtocol().CancelTransfer();
  f.loop.RunUntil([&] { return f.ui.status.size() >= 4; }, 5s);
  EXPECT_EQ(f.ui.status.back(), " Errore Trasferimento file (-6005)");
  EXPECT_EQ(f.ui.statusWindow, (std::vector<bool>{true, false}));
  f.Settle(0);
  EXPECT_TRUE(f.far.Received().ends_with(kResumeCommand));
  EXPECT_EQ(f.ui.sleeps.back(), 2000ms);
}

TEST(FileUpload, SuccessfulFinishLogsAndResumes) {
  TempDir dir;
  LinkFixture f(DefaultSettings(dir.File("dati.txt")));
  f.link->MyProtocolProtocolFinish(0);
  EXPECT_EQ(f.ui.statusWindow, std::vector<bool>{false});
  EXPECT_EQ(f.ui.status, std::vector<std::string>{" Fine Trasferimento file al Terminale"});
  EXPECT_EQ(f.ui.sleeps, std::vector{2000ms});
  EXPECT_TRUE(f.far.AwaitReceived(kResumeCommand.size(), 2000));
  EXPECT_EQ(f.far.Received(), kResumeCommand);
}

// With the port closed the upload opens it first; when that fails, nothing else happens.
TEST(FileUpload, PortThatCannotBeOpenedStopsTheUpload) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "out");
  dir.Write("out/alpha.txt", "alpha");
  AppSettings settings = DefaultSettings(dir.File("dati.txt"));
  settings.NomeCartella = dir.File("out") + "/";
  LinkFixture f(settings);
  f.link->CloseConnection();
  f.link->PortaSeriale().SetDevicePathResolver([](uint16_t) { return "/nonexistent/tty"; });
  f.ui = RecordingUi{};
  f.link->SendFilesToTerminal();
  EXPECT_EQ(f.ui.messages.size(), 1u);  // the opening's own message
  EXPECT_EQ(f.ui.status.front(), " Errore Apertura Seriale Com1, 9600, NONE, 8, 1");
  EXPECT_TRUE(f.ui.statusWindow.empty());
}

}  // namespace
}  // namespace qv::test
