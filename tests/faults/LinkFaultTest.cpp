// Faults during an upload to the terminal, injected into a real run: the program's terminal
// side on a simulated cable, gkermit as the terminal's receiver. Each fault must end the
// transfer with its code in the status log, send the resume command where the line still
// exists, and leave the link able to upload and store records again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <random>

#include "UploadRig.h"
#include "common/ErrorCodes.h"
#include "link/FileUpload.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out(size, '\0');
  for (auto& c : out) c = static_cast<char>(rng() & 0xFF);
  return out;
}

const std::map<std::string, std::string> kFiles = {{"articoli.bin", RandomBytes(12000, 7)},
                                                   {"note.txt", "seconda riga\r\n"}};

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += "\n  " + line;
  return out;
}

// The failure's line: its code, the code's text, and the file the transfer was on (the faults
// strike in the middle of the first file).
std::string ErrorLine(const UploadRig& rig, int code) {
  return " Errore Trasferimento file (" + std::to_string(code) + " " + ErrorMessage(code) +
         "), ultimo file " + rig.dir.File("out/articoli.bin");
}

// After a fault: a whole upload to a fresh receiver succeeds, and a record is still stored.
void ExpectRecovered(UploadRig& rig) {
  ASSERT_TRUE(rig.SendEot());
  rig.StartReceiver();
  EXPECT_EQ(rig.FinishLine(), " Fine Trasferimento file al Terminale");
  EXPECT_EQ(rig.Receiver().WaitFor(qvtools::Deadline::In(5s)), 0);
  // The resume command after a good upload is not looked for here: gkermit restores its line
  // settings on the way out and may flush the command with them (the whole-program upload test
  // checks it through qv-termsim's relay).
  rig.EndReceiver();
  for (const auto& [name, bytes] : kFiles) EXPECT_TRUE(rig.Received(name) == bytes) << name;
  EXPECT_EQ(rig.SendRecord("dopo il guasto;1"), 'o')
      << Lines(rig.ui.status) << Lines(rig.ui.errors);
  rig.loop.RunUntil([&] { return ReadFileBytes(rig.settings.NomeFile).size() > 0; }, 2s);
  EXPECT_TRUE(ReadFileBytes(rig.settings.NomeFile).ends_with("dopo il guasto;1"));
  EXPECT_TRUE(rig.ui.errors.empty()) << rig.ui.errors.front();
}

// The receiver goes quiet (stopped), or dies and a fresh one takes the line in the middle of the
// file: the fresh one waits for a Send-Init and ignores the data packets, so either way the
// sender's retries run out. The resume command follows; a fresh receiver still on the line
// takes it as noise, as a terminal's would.
TEST(UploadFault, ReceiverStopsOrIsReplacedMidFile) {
  const struct {
    const char* name;
    int signal;
    bool replace;
    int code;
  } cases[] = {
      {"receiver stops answering", SIGSTOP, false, err::kUnrecoverable},
      {"receiver killed, a fresh one started", SIGKILL, true, err::kUnrecoverable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UploadRig rig(kFiles);
    ASSERT_TRUE(rig.SendEot());
    rig.StartReceiver();
    ASSERT_TRUE(rig.RunUntilSent(5000));
    kill(rig.Receiver().Pid(), c.signal);
    if (c.replace) {
      rig.EndReceiver();
      rig.StartReceiver();
    }
    EXPECT_EQ(rig.FinishLine(), ErrorLine(rig, c.code));
    rig.EndReceiver();
    EXPECT_EQ(rig.ui.statusWindow.back(), false);
    if (!c.replace) {
      EXPECT_NE(rig.ReadTerminal(kResumeCommand).find(kResumeCommand), std::string::npos);
    }
    ExpectRecovered(rig);
  }
}

// The device goes away under the port mid-file (the far side of the pty closes). The transfer
// ends with the port's own code when the sender meets the loss while writing ("Input/output
// error"), or with the cancel code when the port closes itself first under a sender waiting for
// a reply; which one comes first is a race between the two threads. The resume command has no
// line to go to; that is reported, and the next connection works as before.
TEST(UploadFault, DeviceVanishesMidFileThenReconnects) {
  UploadRig rig(kFiles);
  ASSERT_TRUE(rig.SendEot());
  rig.StartReceiver();
  ASSERT_TRUE(rig.RunUntilSent(5000));
  rig.Unplug();
  EXPECT_THAT(rig.FinishLine(), ::testing::AnyOf(ErrorLine(rig, OsErrorCode(EIO)),
                                                 ErrorLine(rig, err::kCancelRequested)));
  rig.EndReceiver();
  EXPECT_FALSE(rig.link->Port().Open());
  EXPECT_EQ(rig.ui.statusWindow.back(), false);
  EXPECT_EQ(rig.ui.errors, std::vector<std::string>{"ie_NOpen - device not open"});

  rig.Replug();
  rig.ui = RecordingUi{};
  rig.link->OpenConnection();
  ASSERT_TRUE(rig.link->Port().Open()) << (rig.ui.messages.empty() ? "" : rig.ui.messages[0]);
  ExpectRecovered(rig);
}

// A messy upload folder: a dangling link and a Latin-1 name (copied from a Windows share)
// among good files. Everything that can be sent reaches the receiver, names as their bytes;
// the link is named in the log, and the transfer ends well.
TEST(UploadFault, OddFilesInTheFolderAreSkippedOrSentAsBytes) {
  setlocale(LC_ALL, "C.UTF-8");  // the program runs in the user's locale
  std::map<std::string, std::string> files = kFiles;
  files["citt\xE0.txt"] = "Forl\xEC;3\r\n";
  UploadRig rig(files);
  const auto folder = rig.dir.Path() / "out";
  std::filesystem::create_symlink("sparito.txt", folder / "collegamento.txt");
  ASSERT_TRUE(rig.SendEot());
  rig.StartReceiver();
  EXPECT_EQ(rig.FinishLine(), " Fine Trasferimento file al Terminale") << Lines(rig.ui.status);
  EXPECT_EQ(rig.Receiver().WaitFor(qvtools::Deadline::In(5s)), 0);
  rig.EndReceiver();
  for (const auto& [name, bytes] : files) EXPECT_TRUE(rig.Received(name) == bytes) << name;
  const std::string skipped = " File non inviato: " + folder.string() + "/collegamento.txt (" +
                              ErrorMessage(OsErrorCode(ENOENT)) + ")";
  EXPECT_THAT(rig.ui.status, testing::Contains(skipped)) << Lines(rig.ui.status);
  setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace qv::test
