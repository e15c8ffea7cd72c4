#include <gtest/gtest.h>

#include <thread>

#include "support/BuildPlatform.h"
#include "support/LinkFixture.h"
#include "support/ProtocolCases.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

const std::string kNothingToSend = "Non \xE8 stato trovato nessun file da inviare";

class TerminalLinkCases : public testing::TestWithParam<ProtocolCase> {};

// The same streams as the bare receiver's table, now sent by a far end through a real pty.
TEST_P(TerminalLinkCases, StreamThroughAPty) {
  const ProtocolCase& row = GetParam();
  TempDir dir;
  AppSettings settings = DefaultSettings(dir.File("dati.txt"));
  if (row.setup) row.setup(settings);
  if (row.fileBefore) WriteFileBytes(settings.NomeFile, *row.fileBefore);
  std::filesystem::create_directory(dir.Path() / "vuota");
  LinkFixture f(settings);
  f.ui.asciiView = row.asciiView;
  f.keyboard.failure = row.keyboardFailure;
  f.far.Send(row.input);
  // The upload folder is empty: each upload shows as the nothing-to-send exchange.
  ProtocolCase expected = row;
  for (int i = 0; i < row.uploads; ++i) {
    expected.replies += kResumeCommand;
    expected.status.push_back(" " + kNothingToSend);
    expected.messages.push_back(kNothingToSend);
  }
  // A row with no reply (a reader string, a refused length field) ends in log lines or boxes
  // alone: a quiet port does not say the bytes were handled, only that none wait yet, so the
  // lines and boxes are waited for too.
  f.loop.RunUntil(
      [&] {
        return f.ui.status.size() >= expected.status.size() &&
               f.ui.data.size() >= expected.data.size() &&
               f.ui.errors.size() >= expected.errors.size() &&
               f.ui.messages.size() >= expected.messages.size();
      },
      5s);
  f.Settle(expected.replies.size());
  const int uploads = row.uploads;
  ExpectOutcome(expected, {f.ui, f.keyboard, f.far.Received(), uploads, f.settings.NomeFile});
}

INSTANTIATE_TEST_SUITE_P(Table, TerminalLinkCases, testing::ValuesIn(ProtocolCases()),
                         [](const auto& info) { return info.param.name; });

// Waits, without running the UI loop, until the port holds `count` characters for the UI.
void AwaitWaiting(TerminalLink& link, size_t count) {
  for (int i = 0; i < 500 && link.Port().CharsWaitingForUi() < count; ++i) {
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_EQ(link.Port().CharsWaitingForUi(), count);
}

TEST(TerminalLink, EotDropsWhatFollowedItInTheSameEvent) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "vuota");
  LinkFixture f(DefaultSettings(dir.File("dati.txt")));
  const std::string input = "\x04" + Frame("@10") + Frame("@2");
  f.far.Send(input);
  AwaitWaiting(*f.link, input.size());
  f.Settle(1 + kResumeCommand.size());
  EXPECT_EQ(f.far.Received(), "?" + std::string(kResumeCommand));
  EXPECT_EQ(f.ui.status, std::vector<std::string>{" " + kNothingToSend});
  EXPECT_EQ(f.ui.sleeps, (std::vector{2000ms, 2000ms}));
}

// After a failure the event ends, and the characters after it are handled at once, in order:
// a good record right behind a malformed length frame is answered without waiting for the
// line to send anything more.
TEST(TerminalLink, CharactersAfterAFailureAreHandledAtOnce) {
  TempDir dir;
  LinkFixture f(DefaultSettings(dir.File("dati.txt")));
  f.far.Send(Frame("@1x") + Frame("@11") + Frame("@2A") + Frame("@1y") + Frame("@11") +
             Frame("@2B"));
  f.Settle(2);
  EXPECT_EQ(f.ui.errors, (std::vector<std::string>{"'x' is not a valid floating point value",
                                                   "'y' is not a valid floating point value"}));
  EXPECT_EQ(f.far.Received(), "oo");
  EXPECT_EQ(ReadFileBytes(dir.File("dati.txt")), "AB");
}

// A flood far larger than the receive queue, with records inside it: read in runs, every byte
// still reaches the receiver once and in order, so each record is answered and stored exactly.
TEST(TerminalLink, RecordsInsideAFloodOfUnframedBytesAreAllAnsweredAndStored) {
  // The terminal must write only what the line takes at once, or a full line would hold the
  // test's loop, which the program needs to read: the far COM port of Windows writes whole.
  if (test::kWindowsBuild) GTEST_SKIP() << "needs a far end that writes without waiting (a pty)";
  TempDir dir;
  LinkFixture f(DefaultSettings(dir.File("dati.txt")));
  std::string input, stored;
  for (int i = 0; i < 8; ++i) {
    std::string noise(128 * 1024, '\0');
    for (size_t k = 0; k < noise.size(); ++k) {
      noise[k] = static_cast<char>(32 + (k * 31 + static_cast<size_t>(i)) % 200);
    }
    const std::string record =
        "record " + std::to_string(i) + std::string(90, static_cast<char>('a' + i));
    input += noise + Frame("@1" + std::to_string(record.size())) + Frame("@2" + record);
    stored += record;
  }
  // The terminal writes as fast as the line takes it while the program reads.
  size_t sent = 0;
  f.loop.RunUntil(
      [&] {
        sent += f.far.SendSome(std::string_view(input).substr(sent));
        return sent == input.size() && f.far.Received().size() >= 8;
      },
      20s);
  f.Settle(8);
  EXPECT_EQ(sent, input.size());
  EXPECT_EQ(f.far.Received(), "oooooooo");
  EXPECT_TRUE(ReadFileBytes(dir.File("dati.txt")) == stored);
  EXPECT_TRUE(f.ui.errors.empty());
}

// A UI whose message box runs the event loop while it is open, as a real one does, and which
// notes the box among the status lines.
class NestingUi final : public UiServices {
 public:
  void LogStatus(std::string_view text) override { trace.emplace_back(text); }
  void LogData(std::string_view) override {}
  void ClearLogs() override {}
  void MessageBox(std::string_view) override {
    trace.emplace_back("[box]");
    if (whileOpen) whileOpen();
    trace.emplace_back("[/box]");
  }
  void ShowError(std::string_view message) override { trace.emplace_back(message); }
  bool AsciiViewTicked() const override { return false; }
  void ShowTransferStatus(bool) override {}
  void Sleep(std::chrono::milliseconds) override {}

  std::vector<std::string> trace;
  std::function<void()> whileOpen;
};

TEST(TerminalLink, EventDuringAMessageBoxWaitsForTheHandlingToEnd) {
  TempDir dir;
  AppSettings settings = DefaultSettings(dir.File("manca/dati.txt"));
  NestingUi ui;
  LinkFixture f(settings, &ui);
  const std::string second = Frame("@11") + Frame("@2B");
  bool sent = false;
  ui.whileOpen = [&] {
    if (sent) return;
    sent = true;
    f.far.Send(second);
    f.loop.RunUntil([&] { return f.link->Port().CharsWaitingForUi() >= second.size(); }, 5s);
    f.loop.RunUntil([] { return false; }, 30ms);
  };
  ui.trace.clear();
  f.far.Send(Frame("@11") + Frame("@2A"));
  f.Settle(2);
  EXPECT_EQ(f.far.Received(), "kk");
  const std::string refused = " Dati non memorizzati: Errore in fase di scrittura file (" +
                              f.settings.NomeFile + ") Controllare correttezza percorso";
  const std::string one = " Dati in Arrivo 1 Caratteri";
  EXPECT_EQ(ui.trace, (std::vector<std::string>{one, "[box]", "[/box]", refused, one, "[box]",
                                                "[/box]", refused}));
}

// Notes, at each call, what the terminal had been answered by then and what the data file held.
class NotingSink final : public RecordSink {
 public:
  NotingSink(FarEnd& far, std::string file) : far_(far), file_(std::move(file)) {}
  void Kept(std::string_view bytes) override {
    kept.emplace_back(bytes);
    answeredThen.push_back(far_.Received());
    fileThen.push_back(ReadFileBytes(file_));
  }
  void Refused() override { ++refused; }
  void PortChanged(bool open) override { ports.push_back(open); }

  std::vector<std::string> kept, answeredThen, fileThen;
  int refused = 0;
  std::vector<bool> ports;

 private:
  FarEnd& far_;
  std::string file_;
};

// What a forwarder is promised: a stored record (substituted as stored) reaches it once it is
// in the data file and before its "o", so a record kept there makes the "o" true; a refused
// record is counted and never handed over; the port's state follows opening and closing.
TEST(TerminalLink, ASinkGetsAStoredRecordAfterItsFlushAndBeforeItsAnswer) {
  TempDir dir;
  AppSettings settings = DefaultSettings(dir.File("dati.txt"));
  settings.Character1 = ';';
  settings.Substitute1 = ',';
  LinkFixture f(settings);
  NotingSink sink(f.far, dir.File("dati.txt"));
  f.link->SetRecordSink(&sink);
  f.far.Send(Frame("@14") + Frame("@2A;CD") + Frame("@15") + Frame("@2Z;Z") + Frame("@13") +
             Frame("@2xyz"));
  f.Settle(3);
  EXPECT_EQ(f.far.Received(), "oko");
  EXPECT_EQ(sink.kept, (std::vector<std::string>{"A,CD", "xyz"}));
  EXPECT_EQ(sink.answeredThen, (std::vector<std::string>{"", "ok"}));
  EXPECT_EQ(sink.fileThen, (std::vector<std::string>{"A,CD", "A,CDxyz"}));
  EXPECT_EQ(sink.refused, 1);
  f.link->CloseConnection();
  EXPECT_EQ(sink.ports, (std::vector<bool>{true, false}));
  f.link->SetRecordSink(nullptr);
}

}  // namespace
}  // namespace qv::test
