#include "support/ProtocolCases.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>

#include "common/OsFiles.h"
#include "keys/Keystrokes.h"
#include "support/TempDir.h"

namespace qv::test {

std::string Frame(std::string_view content) { return "\x02" + std::string(content) + "\x03"; }

AppSettings DefaultSettings(const std::string& file) {
  AppSettings s;
  s.Modo = kModeKR418;
  s.NomeFile = file;
  // An upload finds nothing to send here.
  s.NomeCartella = (std::filesystem::path(file).parent_path() / "vuota" / "").string();
  s.Overwrite = 0;
  for (int16_t* code :
       {&s.Preamble1, &s.Preamble2, &s.Preamble3, &s.Postamble1, &s.Postamble2, &s.Postamble3,
        &s.Character1, &s.Character2, &s.Character3, &s.Character4, &s.Character5, &s.Substitute1,
        &s.Substitute2, &s.Substitute3, &s.Substitute4, &s.Substitute5}) {
    *code = -1;
  }
  return s;
}

std::vector<std::string> WithPath(std::vector<std::string> texts, const std::string& path) {
  for (auto& text : texts) {
    if (const size_t at = text.find("{file}"); at != std::string::npos) {
      text.replace(at, 6, path);
    }
  }
  return texts;
}

void PrintTo(const ProtocolCase& row, std::ostream* out) { *out << row.name; }

std::vector<RecordedKey> KeysFor(std::string_view text) {
  RecordingKeyboard keyboard;
  TypeText(keyboard, text);
  return keyboard.events;
}

void ExpectOutcome(const ProtocolCase& row, const Outcome& got) {
  EXPECT_EQ(got.replies, row.replies);
  EXPECT_EQ(got.ui.status, WithPath(row.status, got.file));
  EXPECT_EQ(got.ui.data, row.data);
  EXPECT_EQ(got.ui.messages, WithPath(row.messages, got.file));
  EXPECT_EQ(got.ui.errors, row.errors);
  EXPECT_EQ(got.uploads, row.uploads);
  EXPECT_EQ(got.keyboard.events, KeysFor(row.typed));
  if (row.fileIsDevice) return;
  if (row.fileAfter) {
    EXPECT_EQ(ReadFileBytes(got.file), *row.fileAfter);
  } else {
    EXPECT_FALSE(std::filesystem::exists(got.file));
  }
}

namespace {

const std::string kLength5 = Frame("@15");
const std::string kGoodSum = Frame("@3335");  // "ABCDE": 65+66+67+68+69
const std::string kData5 = Frame("@2ABCDE");
const std::string kLen = " Dati in Arrivo 5 Caratteri";
const std::string kSum = " Valore checksum ricevuto = 335";
const std::string kOk = " Dati Arrivati Correttamente";
const std::string kWriteError =
    "Errore in fase di scrittura file ({file}) Controllare correttezza percorso";
const std::string kNotStored = " Dati non memorizzati: ";
const std::string kUnverified = " Errore checksum illeggibile: dati non verificabili";
const std::string kLost =
    " Errore di linea: messaggio perso dopo la lunghezza, dati non verificabili";
const std::string kNoKeyboard = "Tastiera non disponibile: impossibile aprire il display X11 :9";
const std::string kAfterFailure =
    " Dati rifiutati in precedenza senza nuova lunghezza: dati non verificabili";

std::vector<ProtocolCase> MakeCases() {
  std::vector<ProtocolCase> c;
  c.push_back({.name = "GoodRecordIsAcknowledgedAndAppended",
               .input = kLength5 + kGoodSum + kData5,
               .fileBefore = "OLD",
               .replies = "o",
               .status = {kLen, kSum, kOk},
               .data = {"ABCDE"},
               .fileAfter = "OLDABCDE"});
  c.push_back(
      {.name = "WrongChecksumIsRejectedButLogged",
       .input = kLength5 + Frame("@3336") + kData5,
       .replies = "k",
       .status = {kLen, " Valore checksum ricevuto = 336", " Errore calcolo checksum (335)"},
       .data = {"ABCDE"}});
  c.push_back({.name = "DataBeforeAnyLengthFailsTheLengthCheck",
               .input = Frame("@2AB"),
               .replies = "k",
               .status = {" Errore Nei Dati Arrivati (2)"},
               .data = {"AB"}});
  c.push_back({.name = "EmptyDataBeforeAnyLengthIsAccepted",
               .input = Frame("@2"),
               .replies = "o",
               .status = {kOk},
               .data = {""},
               .fileAfter = ""});
  c.push_back({.name = "ZeroLengthAndNoChecksumDeliverAnEmptyRecord",
               .input = Frame("@10") + Frame("@2"),
               .replies = "o",
               .status = {" Dati in Arrivo 0 Caratteri", kOk},
               .data = {""},
               .fileAfter = ""});
  c.push_back({.name = "ZeroChecksumJudgesByLengthAlone",
               .input = kLength5 + Frame("@30") + kData5,
               .replies = "o",
               .status = {kLen, " Valore checksum ricevuto = 0", kOk},
               .data = {"ABCDE"},
               .fileAfter = "ABCDE"});
  // Noise in the checksum must not switch the check off: the data cannot be verified.
  c.push_back({.name = "UnreadableChecksumFailsTheDataUntilTheNextLength",
               .input = kLength5 + Frame("@3 0x14F") + kData5 + kData5 + kLength5 + kData5,
               .replies = "kko",
               .status = {kLen, " Valore checksum illeggibile ({32}0x14F)", kUnverified,
                          kUnverified, kLen, kOk},
               .data = {"ABCDE", "ABCDE", "ABCDE"},
               .fileAfter = "ABCDE"});
  // A message lost after the length may have been the checksum: the data cannot be trusted
  // on its length alone. Each way the line loses a message, then a clean record.
  c.push_back({.name = "ChecksumMessageLostToADamagedStx",
               .input = kLength5 + "\x12@3335\x03" + kData5 + kLength5 + kData5,
               .replies = "?ko",
               .status = {kLen, kLost, kLen, kOk},
               .data = {"ABCDE", "ABCDE"},
               .fileAfter = "ABCDE"});
  c.push_back({.name = "ChecksumMessageLostToADamagedEtx",
               .input = kLength5 + "\x02@3335\x13" + kData5,
               .replies = "k",
               .status = {kLen, kLost},
               .data = {"ABCDE"}});
  c.push_back({.name = "ChecksumMessageLostToADamagedMarker",
               .input = kLength5 + Frame("@7335") + kData5,
               .replies = "k",
               .status = {kLen, kLost},
               .data = {"ABCDE"}});
  c.push_back({.name = "ChecksumMessageLostToAnEsc",
               .input = kLength5 +
                        "\x02@3\x1b"
                        "35\x03" +
                        kData5,
               .replies = "?k",
               .status = {kLen, kLost},
               .data = {"ABCDE"}});
  c.push_back({.name = "ChecksumMessageTurnedIntoDataFailsTheDataAfterIt",
               .input = kLength5 + Frame("@2335") + kData5,
               .replies = "kk",
               .status = {kLen, " Errore Nei Dati Arrivati (3)", kAfterFailure},
               .data = {"335", "ABCDE"}});
  c.push_back({.name = "LostMessageThenAReadableChecksumChecksTheData",
               .input = kLength5 + "\x03" + kGoodSum + kData5,
               .replies = "?o",
               .status = {kLen, kSum, kOk},
               .data = {"ABCDE"},
               .fileAfter = "ABCDE"});
  c.push_back({.name = "UnreadableChecksumIsForgottenAtTheNextLength",
               .input = Frame("@33%5") + kLength5 + kData5,
               .replies = "o",
               .status = {" Valore checksum illeggibile (3%5)", kLen, kOk},
               .data = {"ABCDE"},
               .fileAfter = "ABCDE"});
  c.push_back({.name = "UnreadableThenGoodChecksumChecksTheData",
               .input = kLength5 + Frame("@3") + kGoodSum + kData5,
               .replies = "o",
               .status = {kLen, " Valore checksum illeggibile ()", kSum, kOk},
               .data = {"ABCDE"},
               .fileAfter = "ABCDE"});
  c.push_back({.name = "LengthFieldClearsTheChecksum",
               .input = Frame("@3999") + kLength5 + kData5,
               .replies = "o",
               .status = {" Valore checksum ricevuto = 999", kLen, kOk},
               .data = {"ABCDE"},
               .fileAfter = "ABCDE"});
  // "AB@37": the checksum branch reads 7 from inside the data, then the data fails it.
  c.push_back({.name = "ChecksumMarkerInsideDataIsReadFirst",
               .input = kLength5 + Frame("@2AB@37"),
               .replies = "k",
               .status = {kLen, " Valore checksum ricevuto = 7", " Errore calcolo checksum (301)"},
               .data = {"AB@37"}});
  c.push_back({.name = "LengthMarkerInsideDataEndsTheEventWithAnError",
               .input = kLength5 + Frame("@2AB@1x"),
               .status = {kLen},
               .errors = {"'x' is not a valid floating point value"}});
  c.push_back({.name = "EmptyLengthFieldIsAnError",
               .input = Frame("@1"),
               .errors = {"'' is not a valid floating point value"}});
  c.push_back({.name = "EscAbandonsTheMessageAndItsEtxGetsAQuestionMark",
               .input = "\x02"
                        "abc\x1b"
                        "abc\x03",
               .replies = "?"});
  c.push_back({.name = "StrayEtxGetsAQuestionMark", .input = "\x03\x03", .replies = "??"});
  // The cut-off message may have been the checksum: the data after it is refused.
  c.push_back({.name = "NestedStxStartsTheMessageAgain",
               .input = Frame("@11") + "\x02@2AB" + Frame("@2C"),
               .replies = "k",
               .status = {" Dati in Arrivo 1 Caratteri", kLost},
               .data = {"C"}});
  c.push_back({.name = "NoiseOutsideMessagesIsIgnored",
               .input = std::string("\xff\x00@2AB\r\n\x1b\x7f", 10) + Frame("@2"),
               .replies = "o",
               .status = {kOk},
               .data = {""},
               .fileAfter = ""});
  c.push_back({.name = "EotInsideAMessageIsData",
               .input = Frame("@11") + Frame("@2\x04"),
               .replies = "o",
               .status = {" Dati in Arrivo 1 Caratteri", kOk},
               .data = {"\x04"},
               .fileAfter = "\x04"});
  c.push_back(
      {.name = "EotOutsideAMessageStartsTheUpload", .input = "\x04", .replies = "?", .uploads = 1});
  c.push_back({.name = "ReaderStringIsDecoratedLoggedAndTyped",
               .input = Frame("ABC"),
               .setup =
                   [](AppSettings& s) {
                     s.Modo = kModeReader;
                     s.Preamble1 = 2;
                     s.Preamble3 = 13;
                     s.Postamble1 = 13;
                   },
               .data = {"\x02\rABC\r"},
               .typed = "\x02\rABC\r"});
  c.push_back({.name = "ReaderModeAlsoTypesALengthMessage",
               .input = Frame("@13"),
               .setup = [](AppSettings& s) { s.Modo = kModeReader; },
               .status = {" Dati in Arrivo 3 Caratteri"},
               .data = {"@13"},
               .typed = "@13"});
  c.push_back({.name = "ReaderStringIsIgnoredInTerminalMode", .input = Frame("ABC")});
  c.push_back({.name = "ShowCodesInTheDataLog",
               .input = Frame("@15") + Frame("@21;2\r\n"),
               .fileBefore = "",
               .replies = "o",
               .status = {kLen, kOk},
               .data = {"1;2{13}{10}"},
               .fileAfter = "1;2\r\n",
               .asciiView = true});
  // The pane shows the start of a long record and says how long it is; the file gets it whole.
  const std::string longRecord = std::string(4094, 'A') + "\r\n" + std::string(904, 'B');
  c.push_back({.name = "LongRecordShowsItsStartInTheDataLogAndIsStoredWhole",
               .input = Frame("@15000") + Frame("@2" + longRecord),
               .fileBefore = "",
               .replies = "o",
               .status = {" Dati in Arrivo 5000 Caratteri", kOk},
               .data = {std::string(4094, 'A') +
                        "{13}{10} ... (record di 5000 caratteri, mostrati i primi 4096)"},
               .fileAfter = longRecord,
               .asciiView = true});
  c.push_back({.name = "FirstSubstitutionPairWins",
               .input = Frame("@14") + Frame("@2;1;2"),
               .setup =
                   [](AppSettings& s) {
                     s.Character1 = 59, s.Substitute1 = 44;
                     s.Character2 = 59, s.Substitute2 = 46;
                   },
               .replies = "o",
               .status = {" Dati in Arrivo 4 Caratteri", kOk},
               .data = {";1;2"},
               .fileAfter = ",1,2"});
  c.push_back({.name = "SubstitutedCharactersAreNotSubstitutedAgain",
               .input = Frame("@13") + Frame("@2ABC"),
               .setup =
                   [](AppSettings& s) {
                     s.Character1 = 65, s.Substitute1 = 66;
                     s.Character2 = 66, s.Substitute2 = 67;
                     s.Character3 = 67, s.Substitute3 = -1;
                   },
               .replies = "o",
               .status = {" Dati in Arrivo 3 Caratteri", kOk},
               .data = {"ABC"},
               .fileAfter = "BC"});
  c.push_back({.name = "PairWithoutCharacterNeverApplies",
               .input = Frame("@11") + Frame("@2\xff"),
               .setup = [](AppSettings& s) { s.Substitute1 = 65; },
               .replies = "o",
               .status = {" Dati in Arrivo 1 Caratteri", kOk},
               .data = {"\xff"},
               .fileAfter = "\xff"});
  c.push_back({.name = "OverwriteKeepsTheLastRecordOnly",
               .input = kLength5 + kData5 + Frame("@13") + Frame("@2XYZ"),
               .setup = [](AppSettings& s) { s.Overwrite = 1; },
               .fileBefore = "OLD",
               .replies = "oo",
               .status = {kLen, kOk, " Dati in Arrivo 3 Caratteri", kOk},
               .data = {"ABCDE", "XYZ"},
               .fileAfter = "XYZ"});
  c.push_back({.name = "EmptyRecordWithOverwriteEmptiesTheFile",
               .input = Frame("@10") + Frame("@2"),
               .setup = [](AppSettings& s) { s.Overwrite = 1; },
               .fileBefore = "OLD",
               .replies = "o",
               .status = {" Dati in Arrivo 0 Caratteri", kOk},
               .data = {""},
               .fileAfter = ""});
  c.push_back({.name = "EmptyRecordWithAppendLeavesTheFile",
               .input = Frame("@10") + Frame("@2"),
               .fileBefore = "OLD",
               .replies = "o",
               .status = {" Dati in Arrivo 0 Caratteri", kOk},
               .data = {""},
               .fileAfter = "OLD"});
  // A record that is not in the file gets "k" and a line saying why, so the terminal keeps it.
  c.push_back(
      {.name = "MissingFolderRefusesEveryRecord",
       .input = Frame("@2") + Frame("@2"),
       .setup = [](AppSettings& s) { s.NomeFile.insert(os::LastSeparator(s.NomeFile), "/manca"); },
       .replies = "kk",
       .status = {kNotStored + kWriteError, kNotStored + kWriteError},
       .data = {"", ""},
       .messages = {kWriteError, kWriteError}});
#ifndef _WIN32
  // Devices and FIFOs as the data file: Linux paths.
  c.push_back(
      {.name = "FailedWriteAfterOpeningRefusesTheRecord",
       .input = Frame("@11") + Frame("@2A") + Frame("@10") + Frame("@2"),
       .setup = [](AppSettings& s) { s.NomeFile = "/dev/full"; },
       .replies = "ko",
       .status = {" Dati in Arrivo 1 Caratteri", kNotStored + "No space left on device (/dev/full)",
                  " Dati in Arrivo 0 Caratteri", kOk},
       .data = {"A", ""},
       .errors = {"No space left on device (/dev/full)"},
       .fileIsDevice = true});
  c.push_back({.name = "DeviceNamedAsDataFileIsWritten",
               .input = Frame("@11") + Frame("@2A"),
               .setup = [](AppSettings& s) { s.NomeFile = "/dev/null"; },
               .replies = "o",
               .status = {" Dati in Arrivo 1 Caratteri", kOk},
               .data = {"A"},
               .fileIsDevice = true});
  // A FIFO would block the open until a reader came, with the line deaf meanwhile.
  c.push_back({.name = "FifoAsDataFileIsRefused",
               .input = Frame("@11") + Frame("@2A"),
               .setup = [](AppSettings& s) { ASSERT_EQ(mkfifo(s.NomeFile.c_str(), 0600), 0); },
               .replies = "k",
               .status = {" Dati in Arrivo 1 Caratteri", kNotStored + kWriteError},
               .data = {"A"},
               .messages = {kWriteError},
               .fileIsDevice = true});
  c.push_back(
      {.name = "FolderAsDataFileIsRefused",
       .input = Frame("@2"),
       .setup = [](AppSettings& s) { s.NomeFile = s.NomeFile.substr(0, s.NomeFile.rfind('/')); },
       .replies = "k",
       .status = {kNotStored + kWriteError},
       .data = {""},
       .messages = {kWriteError},
       .fileIsDevice = true});
#endif
  c.push_back({.name = "KeyboardModeTypesInsteadOfStoring",
               .input = Frame("@13") + Frame("@2A;C"),
               .setup =
                   [](AppSettings& s) {
                     s.Modo = kModeKeyboard;
                     s.Character1 = 59, s.Substitute1 = 66;
                   },
               .replies = "o",
               .status = {" Dati in Arrivo 3 Caratteri", kOk},
               .data = {"A;C"},
               .typed = "ABC"});
  // A record to type is answered only once a keyboard is there to type it: without one, "k"
  // and the reason, so the terminal keeps the record instead of believing it typed. A reader
  // string gets no answer either way, but a line saying it was not typed.
  c.push_back({.name = "KeyboardModeWithoutAKeyboardRefusesTheRecord",
               .input = Frame("@12") + Frame("@2AB"),
               .setup = [](AppSettings& s) { s.Modo = kModeKeyboard; },
               .replies = "k",
               .status = {" Dati in Arrivo 2 Caratteri", " Dati non digitati: " + kNoKeyboard},
               .data = {"AB"},
               .keyboardFailure = kNoKeyboard});
  c.push_back({.name = "ReaderModeWithoutAKeyboardSaysTheStringWasNotTyped",
               .input = Frame("8001234 5"),
               .setup = [](AppSettings& s) { s.Modo = kModeReader; },
               .status = {" Lettura non digitata (\"8001234{32}5\"): " + kNoKeyboard},
               .data = {"8001234 5"},
               .keyboardFailure = kNoKeyboard});
  // No mode delivers these records: "k", so the terminal keeps them.
  c.push_back(
      {.name = "ModeIsComparedWithLetterCase",
       .input = Frame("@2"),
       .setup = [](AppSettings& s) { s.Modo = "kr418"; },
       .replies = "k",
       .status = {" Dati non consegnati: la modalit\xE0 \"kr418\" non consegna record di dati"},
       .data = {""}});
  c.push_back(
      {.name = "ReaderModeDoesNotTakeDataRecords",
       .input = Frame("@2"),
       .setup = [](AppSettings& s) { s.Modo = kModeReader; },
       .replies = "k",
       .status = {" Dati non consegnati: la modalit\xE0 \"VO61/VU51\" non consegna record di dati"},
       .data = {""}});
  return c;
}

}  // namespace

const std::vector<ProtocolCase>& ProtocolCases() {
  static const std::vector<ProtocolCase> cases = MakeCases();
  return cases;
}

}  // namespace qv::test
