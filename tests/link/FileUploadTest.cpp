#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "common/Cp1252.h"
#include "common/ErrorCodes.h"
#include "common/OsFiles.h"
#include "link/FileUpload.h"
#include "support/BuildPlatform.h"
#include "support/DeepFolder.h"
#include "support/LinkFixture.h"
#include "support/PathFiles.h"
#include "support/ProtocolCases.h"
#include "support/TempDir.h"
#include "transfer/FileSource.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

TEST(FileUpload, CountsRegularVisibleFilesWhoseNamesHoldADot) {
  if (kWindowsBuild) GTEST_SKIP() << "Windows drops a name's final dot and hides no dot files";
  TempDir dir;
  for (const char* name : {"a.txt", "b.dat", "end.", "README", ".hidden.txt", "Dati1.txt", "Datix",
                           "sub.d/inner.txt", "only/sub.d/x.txt", "only/.h.txt"}) {
    std::filesystem::create_directories((dir.Path() / name).parent_path());
    dir.Write(name, "x");
  }
  const std::string root = dir.Path().string();
  const std::pair<std::string, int> rows[] = {
      {root + "/", 4},       // a.txt b.dat end. Dati1.txt
      {root + "/Dati", 1},   // no separator: "Dati" is a name prefix in the parent
      {root + "/only/", 0},  // sub-folders and hidden files only
      {root + "/missing/", 0}, {root + "/sub.d/", 1},
  };
  for (const auto& [folder, count] : rows) EXPECT_EQ(CountFilesToSend(folder), count) << folder;
}

// What an upload sends, by the folder text: never a hidden file (an office suite's lock file,
// an editor's backup), and a folder typed without its final separator is that folder, not a
// prefix for the names beside it.
TEST(FileUpload, SendsTheVisibleFilesOfTheFolderItNames) {
  if (kWindowsBuild) GTEST_SKIP() << "Windows hides files by an attribute, not by a leading dot";
  TempDir dir;
  for (const char* name : {"up/a.txt", "up/README", "up/.hidden.txt", "up/.~lock.report.odt#",
                           "up-secret.txt", "Dati1.txt", "Datix", ".Dati.txt"}) {
    std::filesystem::create_directories((dir.Path() / name).parent_path());
    dir.Write(name, "x");
  }
  const std::string root = dir.Path().string();
  const struct {
    const char* folder;  // after the test folder
    std::vector<std::string> sent;
  } rows[] = {
      {"/up/", {"/up/README", "/up/a.txt"}},
      {"/up", {"/up/README", "/up/a.txt"}},  // the folder, not "up-secret.txt" beside it
      {"/Dati", {"/Dati1.txt", "/Datix"}},   // no such folder: a name prefix, as typed
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.folder);
    const MaskParts mask = SplitMask(UploadMask(root + row.folder));
    std::vector<std::string> sent;
    for (const std::string& name : ListFolder(mask).Names) {
      sent.push_back((mask.Prefix + name).substr(root.size()));
    }
    EXPECT_EQ(sent, row.sent);
  }
}

TEST(FileUpload, ComponentIsConfiguredForTheTerminal) {
  TempDir dir;
  LinkFixture f(DefaultSettings(dir.File("dati.txt")));
  TransferProtocol& p = f.link->Transfer();
  EXPECT_EQ(p.ProtocolType(), ProtocolKind::ptKermit);
  EXPECT_EQ(p.BlockCheckMethod(), BlockCheckKind::bcmChecksum);
  EXPECT_EQ(p.FileMask(), "*.*");
  EXPECT_EQ(p.HandshakeWait(), 1092u);
  EXPECT_EQ(p.FinishWait(), 10u);
  EXPECT_EQ(p.Overhead(), 20u);
  EXPECT_EQ(p.StatusInterval(), 10u);
  EXPECT_EQ(p.KermitPadCharacter(), 0);
  EXPECT_FALSE(p.UpcaseFileNames());
  EXPECT_EQ(p.ComPort(), &f.link->Port().Engine());
}

// A transfer starts on EOT. A second EOT while it runs, or before its finish is through, is
// answered "?" and logged once, and nothing waits for a click: records are answered at once,
// during the transfer and after it. Cancelling ends the exchange with the cancel code and the
// resume command.
TEST(FileUpload, EotWhileUploadingIsIgnoredAndRecordsGoOn) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "out");
  dir.Write("out/alpha.txt", "alpha");
  AppSettings settings = DefaultSettings(dir.File("dati.txt"));
  settings.NomeCartella = dir.File("out") + "/";
  LinkFixture f(settings);
  f.far.Send("\x04");
  f.loop.RunUntil([&] { return !f.ui.statusWindow.empty(); }, 5s);
  const std::string start = " Inizio Trasferimento file al Terminale";
  EXPECT_EQ(f.ui.status, std::vector<std::string>{start});
  EXPECT_EQ(f.link->Transfer().FileMask(), settings.NomeCartella + "*.*");
  EXPECT_TRUE(f.far.AwaitReceived(2, 2000));  // "?" and the start of the Send-Init packet

  const std::string ignored = " Fine trasmissione ignorata: trasferimento in corso";
  const size_t before = f.far.Received().size();
  f.far.Send("\x04\x04" + Frame("@2"));
  f.loop.RunUntil([&] { return f.ui.status.size() >= 3; }, 5s);
  EXPECT_EQ(f.ui.status,
            (std::vector<std::string>{start, ignored, " Dati Arrivati Correttamente"}));
  // The answer to the record may leave the port after its status line is logged.
  const auto repliesSoFar = [&] { return f.far.Received().substr(before); };
  for (int wait = 0; wait < 50 && repliesSoFar().find('o') == std::string::npos; ++wait) {
    f.far.AwaitReceived(f.far.Received().size() + 1, 100);
  }
  const std::string replies = repliesSoFar();
  EXPECT_EQ(std::count(replies.begin(), replies.end(), '?'), 2) << replies;
  EXPECT_NE(replies.find('o'), std::string::npos) << replies;
  EXPECT_TRUE(f.ui.messages.empty());
  EXPECT_TRUE(f.ui.errors.empty());
  EXPECT_EQ(f.ui.statusWindow, std::vector<bool>{true});

  f.link->Transfer().CancelTransfer();
  f.loop.RunUntil([&] { return f.ui.status.size() >= 4; }, 5s);
  EXPECT_TRUE(f.ui.status.back().starts_with(" Errore Trasferimento file (-6005"))
      << f.ui.status.back();
  EXPECT_EQ(f.ui.statusWindow, (std::vector<bool>{true, false}));
  f.Settle(0);
  EXPECT_TRUE(f.far.Received().ends_with(kResumeCommand));
  EXPECT_EQ(f.ui.sleeps.back(), 2000ms);

  // Over: the next EOT starts a new upload.
  f.far.Send("\x04");
  f.loop.RunUntil([&] { return f.ui.statusWindow.size() >= 3; }, 5s);
  EXPECT_EQ(f.ui.statusWindow, (std::vector<bool>{true, false, true}));
  f.link->Transfer().CancelTransfer();
  f.loop.RunUntil([&] { return f.ui.statusWindow.size() >= 4; }, 5s);
}

// Nothing to send: a folder that is not there and one that holds nothing to send say different
// things, in the log as well as in the box (a later box replaces an earlier one), and the
// terminal is told to resume either way.
const std::string kOverlongName = std::string(300, 'n') + "/";

TEST(FileUpload, MissingAndEmptyFoldersAreToldApart) {
  const std::string empty = "Non \xE8 stato trovato nessun file da inviare";
  const struct {
    const char* name;
    std::string folder;  // under the test folder
    const char* file;    // made in it, when not null
    std::string text;    // "{folder}": the folder text
  } cases[] = {
      {"missing", "manca/", nullptr, "La cartella dei file da inviare non esiste ({folder})"},
      {"missing, named in cp1252", "manca \xC3\xA0\xC3\xBC\xE2\x82\xAC/", nullptr,
       "La cartella dei file da inviare non esiste ({folder})"},
      // A name longer than any file system takes: the system's reason, never "no file". (Wine
      // reads it as a folder that is not there.)
      {"name too long", kOverlongName, nullptr,
       kWindowsBuild ? "La cartella dei file da inviare non esiste ({folder})"
                     : "La cartella dei file da inviare non pu\xF2 essere letta ({folder}: " +
                           ErrorMessage(OsErrorCode(ENAMETOOLONG)) + ")"},
      {"empty", "vuota/", nullptr, empty},
      {"hidden file only", "vuota/", ".nascosto.txt", empty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "vuota");
    if (c.file) dir.Write(std::string("vuota/") + c.file, "x");
    AppSettings settings = DefaultSettings(dir.File("dati.txt"));
    // Joined as text: the folder's name is UTF-8, as every path inside the program.
    settings.NomeCartella = dir.Path().string() + os::PathSeparator() + c.folder;
    LinkFixture f(settings);
    f.link->SendFilesToTerminal();
    std::string text = c.text;
    if (const size_t at = text.find("{folder}"); at != std::string::npos) {
      text.replace(at, 8, Utf8ToCp1252(settings.NomeCartella));  // the log's bytes are cp1252
    }
    EXPECT_EQ(f.ui.status, std::vector<std::string>{" " + text});
    EXPECT_EQ(f.ui.messages, std::vector<std::string>{text});
    EXPECT_TRUE(f.ui.statusWindow.empty());
    EXPECT_TRUE(f.far.AwaitReceived(kResumeCommand.size(), 2000));
  }
}

TEST(FileUpload, SuccessfulFinishLogsAndResumes) {
  TempDir dir;
  LinkFixture f(DefaultSettings(dir.File("dati.txt")));
  f.link->OnTransferFinished(0);
  EXPECT_EQ(f.ui.statusWindow, std::vector<bool>{false});
  EXPECT_EQ(f.ui.status, std::vector<std::string>{" Fine Trasferimento file al Terminale"});
  EXPECT_EQ(f.ui.sleeps, std::vector{2000ms});
  EXPECT_TRUE(f.far.AwaitReceived(kResumeCommand.size(), 2000));
  EXPECT_EQ(f.far.Received(), kResumeCommand);
}

// A folder deep below the 260-character limit of the classic Windows calls, or with names
// outside the ANSI code page, is counted and sent like any other; the paths the sender is given
// keep one kind of separator.
TEST(FileUpload, LongAndUnicodeFoldersAreSent) {
  const struct {
    size_t length;
    const char* leaf;
  } rows[] = {{300, "Invio grande"},
              {0, "\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5"},
              {310, "\xC3\xA0\xC3\xBC\xE2\x82\xAC"}};
  const std::string named = "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xE2\x82\xAC.txt";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.leaf);
    TempDir dir;
    DeepFolder folder(dir, row.length, row.leaf);
    WriteFileAt(folder.File("grande.bin"), "grande");
    WriteFileAt(folder.File(named), "nome");
    // Typed without the final separator, as users do.
    EXPECT_EQ(CountFilesToSend(folder.Path()), 2);
    const MaskParts mask = SplitMask(UploadMask(folder.Path()));
    std::vector<std::string> paths;
    for (const std::string& name : ListFolder(mask).Names) paths.push_back(mask.Prefix + name);
    EXPECT_EQ(paths, (std::vector<std::string>{folder.File("grande.bin"), folder.File(named)}));

    AppSettings settings = DefaultSettings(dir.File("dati.txt"));
    settings.NomeCartella = folder.Path();
    LinkFixture f(settings);
    f.link->SendFilesToTerminal();
    EXPECT_EQ(f.ui.status, std::vector<std::string>{" Inizio Trasferimento file al Terminale"});
    EXPECT_TRUE(f.ui.messages.empty());
    f.link->Transfer().CancelTransfer();
    f.loop.RunUntil([&] { return f.ui.statusWindow.size() >= 2; }, 5s);
    EXPECT_EQ(f.ui.statusWindow, (std::vector<bool>{true, false}));
  }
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
  f.link->Port().SetDevicePathResolver([](uint16_t) { return "/nonexistent/tty"; });
  f.ui = RecordingUi{};
  f.link->SendFilesToTerminal();
  EXPECT_EQ(f.ui.messages.size(), 1u);  // the opening's own message
  EXPECT_EQ(f.ui.status.front(),
            std::string(" Errore Apertura Seriale Com1, 9600, NONE, 8, 1 (/nonexistent/tty: ") +
                (test::kWindowsBuild ? "Path not found)" : "File not found)"));
  EXPECT_TRUE(f.ui.statusWindow.empty());
}

}  // namespace
}  // namespace qv::test
