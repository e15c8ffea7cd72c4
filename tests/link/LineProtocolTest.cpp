#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>

#include "common/ErrorCodes.h"
#include "common/Errors.h"
#include "keys/OnDemandKeyboard.h"
#include "link/LineProtocol.h"
#include "link/RecordDelivery.h"
#include "support/ProtocolCases.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

// The receiver with real delivery behind it, and the port's side recorded. Each Feed is one
// port event: it stops where the event's handling would, and shows a failure as the event's
// dispatcher does.
struct Receiver : LineHooks {
  // Types on `typing`, or on the recording keyboard when none is given.
  explicit Receiver(AppSettings s, KeyboardApi* typing = nullptr)
      : settings(std::move(s)), delivery(settings, ui, typing ? typing : &keyboard, "") {}

  void SendText(std::string_view reply) override { replies += reply; }
  void DiscardInput() override { ++discards; }
  DataRoute RouteOfData() override { return delivery.RouteOfData(); }
  std::optional<std::string> KeyboardMissing() override { return delivery.KeyboardMissing(); }
  std::optional<std::string> DeliverData(std::string_view data) override {
    return delivery.DeliverData(data);
  }
  void DeliverReaderString(std::string_view content) override {
    delivery.DeliverReaderString(content);
  }
  void SendFilesToTerminal() override { ++uploads; }
  bool UploadUnderway() override { return underway; }

  // Returns how many characters the event read.
  size_t Feed(std::string_view bytes) {
    size_t read = 0;
    try {
      for (char c : bytes) {
        ++read;
        if (protocol.OnChar(static_cast<uint8_t>(c)) == LineProtocol::Next::kEndEvent) break;
      }
    } catch (const std::exception& e) {
      ui.ShowError(e.what());
    }
    return read;
  }

  AppSettings settings;
  RecordingUi ui;
  RecordingKeyboard keyboard;
  RecordDelivery delivery;
  LineProtocol protocol{*this, ui};
  std::string replies;
  int discards = 0;
  int uploads = 0;
  bool underway = false;
};

class LineProtocolCases : public testing::TestWithParam<ProtocolCase> {};

TEST_P(LineProtocolCases, Stream) {
  const ProtocolCase& row = GetParam();
  TempDir dir;
  AppSettings settings = DefaultSettings(dir.File("dati.txt"));
  if (row.setup) row.setup(settings);
  if (row.fileBefore) WriteFileBytes(settings.NomeFile, *row.fileBefore);
  Receiver r(settings);
  r.ui.asciiView = row.asciiView;
  r.keyboard.failure = row.keyboardFailure;
  r.Feed(row.input);
  ExpectOutcome(row, {r.ui, r.keyboard, r.replies, r.uploads, settings.NomeFile});
}

INSTANTIATE_TEST_SUITE_P(Table, LineProtocolCases, testing::ValuesIn(ProtocolCases()),
                         [](const auto& info) { return info.param.name; });

TEST(LineProtocol, EotOutsideAMessageDropsTheRestOfTheEvent) {
  Receiver r(DefaultSettings(""));
  EXPECT_EQ(r.Feed("x\x04" + Frame("@2")), 2u);
  EXPECT_EQ(r.replies, "?");
  EXPECT_EQ(r.discards, 1);
  EXPECT_EQ(r.uploads, 1);
  EXPECT_EQ(r.ui.sleeps, std::vector{std::chrono::milliseconds(2000)});
}

TEST(LineProtocol, MalformedLengthLeavesTheStateAsItWasMadeAndTheRestUnread) {
  Receiver r(DefaultSettings(""));
  r.Feed(Frame("@17") + Frame("@312"));
  const std::string rest = Frame("@2AB");
  EXPECT_EQ(r.Feed(Frame("@1 5 5") + rest), 8u);
  EXPECT_EQ(r.ui.errors, std::vector<std::string>{"' 5 5' is not a valid floating point value"});
  EXPECT_FALSE(r.protocol.InMessage());
  EXPECT_EQ(r.protocol.DeclaredLength(), 7);
  EXPECT_EQ(r.protocol.ReceivedChecksum(), 0);
  EXPECT_EQ(r.replies, "");
}

TEST(LineProtocol, EndlessInputOutsideMessagesIsNotKept) {
  Receiver r(DefaultSettings(""));
  const std::string noise(1 << 20, 'A');
  for (int i = 0; i < 8; ++i) r.Feed(noise);
  r.Feed(
      "\x02"
      "abc\x1b" +
      noise);
  EXPECT_EQ(r.protocol.MessageBuffer(), "abc");
  EXPECT_TRUE(r.replies.empty());
}

// Past the cap nothing partial may be stored or acknowledged: a data message gets "k" with its
// true size, anything else is dropped with a line saying so. The receiver then works as before.
TEST(LineProtocol, MessageBeyondTheCapIsRefusedWhole) {
  TempDir dir;
  Receiver r(DefaultSettings(dir.File("dati.txt")));
  const std::string huge(kMaxMessageBytes + 10, 'A');
  r.Feed(Frame("@1" + std::to_string(huge.size())) + Frame("@2" + huge));
  EXPECT_LE(r.protocol.MessageBuffer().size(), kMaxMessageBytes);
  r.Feed(Frame("@3" + huge));
  r.Feed(Frame("@10") + Frame("@2"));
  EXPECT_EQ(r.replies, "ko");
  EXPECT_EQ(r.ui.status, (std::vector<std::string>{
                             " Dati in Arrivo 1048586 Caratteri",
                             " Errore Nei Dati Arrivati (1048586)",
                             " Messaggio troppo lungo scartato (1048588 caratteri)",
                             " Dati in Arrivo 0 Caratteri",
                             " Dati Arrivati Correttamente",
                         }));
  EXPECT_EQ(r.ui.data, std::vector<std::string>{""});  // the refused one is not logged
  EXPECT_EQ(ReadFileBytes(dir.File("dati.txt")), "");
}

// One long record must not keep its memory for the rest of the run: the next message gives it
// back, while the content stays readable until then.
TEST(LineProtocol, ALongMessageGivesItsMemoryBackWhenTheNextOneStarts) {
  Receiver r(DefaultSettings(""));
  const std::string longContent(512 * 1024, 'A');
  r.Feed(Frame(longContent));
  EXPECT_EQ(r.protocol.MessageBuffer(), longContent);
  r.Feed(Frame("short"));
  EXPECT_EQ(r.protocol.MessageBuffer(), "short");
  EXPECT_LT(r.protocol.MessageBuffer().capacity(), longContent.size() / 4);
}

// A desktop that goes away and comes back, as an X server that restarts: each keyboard opened
// while it is up records its keys and may be lost after some; opening one while it is down
// fails as with a server that cannot be reached.
struct RestartingDesktop {
  SystemKeyboard Open() {
    ++opens;
    if (!up) return {nullptr, kUnreachable, err::kKeyboardDisplayUnavailable};
    auto keyboard = std::make_unique<RecordingKeyboard>();
    keyboard->eventsBeforeLoss = eventsBeforeLoss;
    current = keyboard.get();
    return {std::move(keyboard), {}};
  }
  static inline const std::string kUnreachable =
      "Tastiera non disponibile: impossibile aprire il display X11 :9";
  bool up = true;
  size_t eventsBeforeLoss = std::numeric_limits<size_t>::max();
  RecordingKeyboard* current = nullptr;
  int opens = 0;
};

std::string Record(std::string_view text) {
  return Frame("@1" + std::to_string(text.size())) + Frame("@2" + std::string(text));
}

// A record is answered before it is typed. The keyboard lost while typing it leaves that
// record half typed after its "o": the status line says which and how much. While the desktop
// is gone a record gets "k" and the reason, so the terminal keeps it; once it is back, the next
// record opens a new keyboard and is typed.
TEST(LineProtocol, KeyboardLostWhileTypingThenGoneThenBack) {
  RestartingDesktop desktop;
  desktop.eventsBeforeLoss = 6;  // three lower-case letters, each a press and a release
  OnDemandKeyboard keyboard([&desktop] { return desktop.Open(); });
  AppSettings settings = DefaultSettings("");
  settings.Modo = kModeKeyboard;
  Receiver r(settings, &keyboard);

  r.Feed(Record("abcdefgh"));
  EXPECT_EQ(desktop.current->events, KeysFor("abc"));
  desktop.up = false;
  r.Feed(Record("xy"));
  desktop.up = true;
  desktop.eventsBeforeLoss = std::numeric_limits<size_t>::max();
  r.Feed(Record("xy"));

  EXPECT_EQ(r.replies, "oko");
  EXPECT_EQ(desktop.current->events, KeysFor("xy"));
  EXPECT_EQ(desktop.opens, 3);
  const std::string ok = " Dati Arrivati Correttamente";
  EXPECT_EQ(r.ui.status, (std::vector<std::string>{
                             " Dati in Arrivo 8 Caratteri", ok,
                             " Record interrotto dopo 3 di 8 caratteri (\"abcdefgh\"): " +
                                 ErrorMessage(err::kKeyboardDisplayLost),
                             " Dati in Arrivo 2 Caratteri",
                             " Dati non digitati: " + RestartingDesktop::kUnreachable,
                             " Dati in Arrivo 2 Caratteri", " Tastiera di nuovo disponibile", ok}));
}

// A reply the port refuses ends the event like any other failure.
TEST(LineProtocol, RefusedReplyEndsTheEvent) {
  struct Refusing : Receiver {
    using Receiver::Receiver;
    void SendText(std::string_view) override { throw ECommException(err::kOutputBufferTooSmall); }
  } r(DefaultSettings(""));
  EXPECT_EQ(r.Feed("\x03\x03"), 1u);
  EXPECT_EQ(r.ui.errors, std::vector<std::string>{"Output buffer too small for block"});
}

TEST(LineProtocol, ChecksumAndShowCodes) {
  EXPECT_EQ(ComputeChecksum(""), 0);
  EXPECT_EQ(ComputeChecksum("\xff\xff\x01"), 511);  // bytes count unsigned, no modulus
  EXPECT_EQ(ShowCodes("A\r\n\xE9 !z{"), "A{13}{10}{233}{32}!z{123}");
}

}  // namespace
}  // namespace qv::test
