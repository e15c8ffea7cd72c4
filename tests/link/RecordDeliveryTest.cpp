#include <gtest/gtest.h>

#include <filesystem>

#include "common/ErrorCodes.h"
#include "common/Errors.h"
#include "keys/OnDemandKeyboard.h"
#include "keys/RecordingKeyboard.h"
#include "link/RecordDelivery.h"
#include "support/BuildPlatform.h"
#include "support/ProtocolCases.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

using std::chrono::milliseconds;

// A keyboard that notes each typed character among the pauses taken so far, so that a row can
// spell out the exact order of typing and waiting: "A<10><1000>B".
class TraceKeyboard final : public KeyboardApi {
 public:
  explicit TraceKeyboard(const RecordingUi& ui) : ui_(ui) {}
  void KeyEvent(uint8_t, uint8_t, uint32_t) override {}
  uint32_t MapVirtualKey(uint32_t vk) override { return vk; }
  int16_t VkKeyScan(char c) override {
    Catch();
    trace += c;
    return static_cast<uint8_t>(c);
  }
  // Adds the pauses taken since the last character.
  void Catch() {
    for (; seen_ < ui_.sleeps.size(); ++seen_) {
      trace += '<' + std::to_string(ui_.sleeps[seen_].count()) + '>';
    }
  }
  std::string trace;

 private:
  const RecordingUi& ui_;
  size_t seen_ = 0;
};

struct PacingRow {
  const char* name;
  int16_t intercar, record, every;
  const char* text;
  const char* trace;
};

TEST(RecordDelivery, TypeRecordPacesAsConfigured) {
  const PacingRow rows[] = {
      {"no pauses", 0, 0, 0, "AB\rC", "AB\rC"},
      {"character pause", 10, 0, 0, "AB", "A<10>B<10>"},
      {"record pause before CR", 0, 50, 0, "A\r\rB", "A<50>\r<50>\rB"},
      {"every 2nd character", 10, 50, 2, "AB\rC", "A<10><1000>B<10><50>\r<10><1000>C<10>"},
      {"every character", 0, 0, 1, "AB", "<1000>A<1000>B"},
      {"negative pauses never wait", -5, -1, 0, "A\rB", "A\rB"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingUi ui;
    TraceKeyboard keyboard(ui);
    AppSettings settings = DefaultSettings("");
    settings.Intercar = row.intercar;
    settings.Record = row.record;
    settings.OgniXcar = row.every;
    RecordDelivery(settings, ui, &keyboard, "").TypeRecord(row.text);
    keyboard.Catch();
    EXPECT_EQ(keyboard.trace, row.trace);
  }
}

TEST(RecordDelivery, ReaderStringHasOnlyTheCharacterPause) {
  RecordingUi ui;
  TraceKeyboard keyboard(ui);
  AppSettings settings = DefaultSettings("");
  settings.Intercar = 7;
  settings.Record = 50;
  settings.OgniXcar = 1;
  RecordDelivery(settings, ui, &keyboard, "").TypeReaderString("A\r");
  keyboard.Catch();
  EXPECT_EQ(keyboard.trace, "A<7>\r<7>");
}

TEST(RecordDelivery, DecoratesWithPreamblesAndPostambles) {
  AppSettings s = DefaultSettings("");
  EXPECT_EQ(DecorateReaderString(s, "ABC"), "ABC");
  s.Preamble1 = 2, s.Preamble2 = -1, s.Preamble3 = 13, s.Postamble1 = 13;
  EXPECT_EQ(DecorateReaderString(s, "ABC"), "\x02\rABC\r");
  s.Preamble2 = 0, s.Postamble3 = 255;
  EXPECT_EQ(DecorateReaderString(s, ""), std::string("\x02\0\r\r\xff", 5));
}

// Without a keyboard nothing is typed, and every text that was not typed leaves a line of its
// own with the reason: whether the keyboard was missing at start or could not be opened at the
// first record. (The line protocol asks first and refuses such a record; this is the typing's
// own guard.)
TEST(RecordDelivery, WithoutAKeyboardEveryTextNotTypedIsReported) {
  const std::string why = "Tastiera non disponibile: DISPLAY non impostato";
  OnDemandKeyboard unopenable([&why] { return SystemKeyboard{nullptr, why}; });
  const struct {
    const char* name;
    KeyboardApi* keyboard;
    std::string error;
  } cases[] = {{"missing at start", nullptr, why}, {"failing to open", &unopenable, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingUi ui;
    AppSettings settings = DefaultSettings("");
    settings.Modo = kModeKeyboard;
    RecordDelivery delivery(settings, ui, c.keyboard, c.error);
    delivery.DeliverData("A");
    delivery.DeliverData("B");
    settings.Modo = kModeReader;
    delivery.DeliverReaderString("C");
    EXPECT_EQ(ui.status, (std::vector<std::string>{" Record non digitato (\"A\"): " + why,
                                                   " Record non digitato (\"B\"): " + why,
                                                   " Lettura non digitata (\"C\"): " + why}));
    EXPECT_EQ(ui.data, std::vector<std::string>{"C"});
  }
}

// A keyboard lost while it types (its desktop went away) stops the text there, and one line
// names the text by its first characters, with how much of it went out and why it stopped.
TEST(RecordDelivery, ATextCutShortByALostKeyboardNamesItselfAndHowFarItGot) {
  const std::string lost = ErrorMessage(err::kKeyboardDisplayLost);
  const struct {
    const char* name;
    const char* mode;
    std::string text;
    size_t eventsBeforeLoss;  // a lower-case letter, CR or blank is a press and a release
    std::string line;
  } cases[] = {
      {"record", kModeKeyboard, "abcdefghijklmnopqrstuvwxy", 4,
       " Record interrotto dopo 2 di 25 caratteri (\"abcdefghijklmnopqrst...\"): " + lost},
      {"reader string", kModeReader, "a\r b", 2,
       " Lettura interrotta dopo 1 di 4 caratteri (\"a{13}{32}b\"): " + lost},
      {"lost on the first character", kModeKeyboard, "ab", 0,
       " Record non digitato (\"ab\"): " + lost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingUi ui;
    RecordingKeyboard keyboard;
    keyboard.eventsBeforeLoss = c.eventsBeforeLoss;
    AppSettings settings = DefaultSettings("");
    settings.Modo = c.mode;
    RecordDelivery delivery(settings, ui, &keyboard, "");
    delivery.DeliverData(c.text);
    delivery.DeliverReaderString(c.text);
    EXPECT_EQ(ui.status, std::vector<std::string>{c.line});
    EXPECT_EQ(keyboard.events.size(), c.eventsBeforeLoss);
  }
}

// Opening the keyboard may ask the user (the desktop portal's approval), so it waits for the
// first record to type: storing records never opens it, typing opens it once.
TEST(RecordDelivery, TheKeyboardIsOpenedByTheFirstTypedRecordOnly) {
  TempDir dir;
  int opens = 0;
  OnDemandKeyboard keyboard([&opens] {
    ++opens;
    return SystemKeyboard{std::make_unique<RecordingKeyboard>(), {}};
  });
  RecordingUi ui;
  AppSettings settings = DefaultSettings((dir.Path() / "data.txt").string());
  RecordDelivery delivery(settings, ui, &keyboard, "");
  EXPECT_EQ(delivery.DeliverData("stored"), std::nullopt);
  EXPECT_EQ(opens, 0);
  settings.Modo = kModeKeyboard;
  delivery.DeliverData("A");
  delivery.DeliverData("B");
  EXPECT_EQ(opens, 1);
  EXPECT_TRUE(ui.status.empty()) << ui.status.front();
}

// An empty data file name stores nothing, so the record must not count as stored.
TEST(RecordDelivery, NoDataFileNameIsAFailure) {
  RecordingUi ui;
  const std::string text = "Errore in fase di scrittura file () Controllare correttezza percorso";
  EXPECT_EQ(WriteDataFile(DefaultSettings(""), ui, "ABC"), text);
  EXPECT_EQ(ui.messages, std::vector<std::string>{text});
}

// A data file reached through a symbolic link (the data kept on another disk, say) is written
// through the link, by appending or by replacing: the link must stay a link, and no new file
// of a replacing write may be left in either folder.
TEST(RecordDelivery, DataFileThroughASymbolicLinkStaysALink) {
  if (kWindowsBuild) GTEST_SKIP() << "symbolic links need a privilege on Windows";
  const struct {
    const char* name;
    int16_t overwrite;
    const char* link;  // what the link holds; "{target}" is the target's full path
    bool targetExists;
    const char* stored;  // in the target after "A;1\r\n" then "B;2\r\n"
  } cases[] = {
      {"append, absolute link", 0, "{target}", true, "old\nA;1\r\nB;2\r\n"},
      {"replace, absolute link", 1, "{target}", true, "B;2\r\n"},
      {"replace, relative link", 1, "../dati/vero.txt", true, "B;2\r\n"},
      {"append, link to a file not made yet", 0, "{target}", false, "A;1\r\nB;2\r\n"},
      {"replace, link to a file not made yet", 1, "{target}", false, "B;2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "dati");
    std::filesystem::create_directories(dir.Path() / "prog");
    const std::filesystem::path target = dir.Path() / "dati" / "vero.txt";
    const std::filesystem::path link = dir.Path() / "prog" / "dati.txt";
    if (c.targetExists) WriteFileBytes(target, "old\n");
    std::string linkText = c.link;
    if (linkText == "{target}") linkText = target.string();
    std::filesystem::create_symlink(linkText, link);

    AppSettings settings = DefaultSettings(link.string());
    settings.Overwrite = c.overwrite;
    RecordingUi ui;
    EXPECT_EQ(WriteDataFile(settings, ui, "A;1\r\n"), std::nullopt);
    EXPECT_EQ(WriteDataFile(settings, ui, "B;2\r\n"), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), linkText);
    EXPECT_EQ(ReadFileBytes(target), c.stored);
    for (const char* folder : {"dati", "prog"}) {
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / folder), {}), 1)
          << folder;
    }
  }
}

}  // namespace
}  // namespace qv::test
