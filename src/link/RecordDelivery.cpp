#include "link/RecordDelivery.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "common/Cp1252.h"
#include "common/ErrorCodes.h"
#include "common/OsFiles.h"
#include "common/UiServices.h"
#include "config/AppSettings.h"
#include "keys/Keystrokes.h"

namespace qv {
namespace {

constexpr int kEveryXPauseMs = 1000;
// How much of a text that was not typed whole its status line shows.
constexpr size_t kShownChars = 20;

void AppendCode(std::string& out, int16_t code) {
  if (code >= 0) out += static_cast<char>(code);
}

}  // namespace

std::string SubstituteChars(const AppSettings& s, std::string_view record) {
  const std::array<std::pair<int16_t, int16_t>, 5> pairs{{{s.Character1, s.Substitute1},
                                                          {s.Character2, s.Substitute2},
                                                          {s.Character3, s.Substitute3},
                                                          {s.Character4, s.Substitute4},
                                                          {s.Character5, s.Substitute5}}};
  std::string out;
  out.reserve(record.size());
  for (char c : record) {
    const auto byte = static_cast<uint8_t>(c);
    const auto pair = std::find_if(pairs.begin(), pairs.end(),
                                   [&](const auto& p) { return p.first >= 0 && p.first == byte; });
    if (pair == pairs.end()) {
      out += c;
    } else {
      AppendCode(out, pair->second);  // a negative substitute drops the character
    }
  }
  return out;
}

std::string DecorateReaderString(const AppSettings& s, std::string_view content) {
  std::string out;
  AppendCode(out, s.Preamble1);
  AppendCode(out, s.Preamble2);
  AppendCode(out, s.Preamble3);
  out += content;
  AppendCode(out, s.Postamble1);
  AppendCode(out, s.Postamble2);
  AppendCode(out, s.Postamble3);
  return out;
}

std::optional<std::string> WriteDataFile(const AppSettings& settings, UiServices& ui,
                                         std::string_view record) {
  const std::string& path = settings.NomeFile;
  const auto pathFailure = [&]() -> std::optional<std::string> {
    const std::string text = "Errore in fase di scrittura file (" + Utf8ToCp1252(path) +
                             ") Controllare correttezza percorso";
    ui.MessageBox(text);
    return text;
  };
  const auto writeFailure = [&](int code) -> std::optional<std::string> {
    const std::string text = ErrorMessage(code) + " (" + Utf8ToCp1252(path) + ")";
    ui.ShowError(text);
    return text;
  };
  if (path.empty()) return pathFailure();
  // The terminal drops a record once it has its "o", so success means the record is on stable
  // storage, not in a cache a power cut would take with it.
  if (settings.Overwrite != 0) {
    // Replaced whole or not at all: a record the disk cannot take leaves the last acknowledged
    // one in place, where emptying the file first would lose both.
    const os::ReplaceResult replaced = os::ReplaceFileContents(path, record);
    if (replaced.code == 0) return std::nullopt;
    return replaced.opened ? writeFailure(replaced.code) : pathFailure();
  }
  bool created = false;
  const int fd = os::OpenForWriting(path, os::WriteStart::kAppend, &created);
  if (fd < 0) return pathFailure();
  // A write or flush that fails is cut back to where the record began: the terminal sends the
  // refused record again, and it must neither be glued to a stump of itself nor be stored twice.
  const off_t start = ::lseek(fd, 0, SEEK_END);
  int code = os::WriteAll(fd, record);
  if (code == 0) code = os::FlushToDisk(fd);
  // A file this record made is found after a power cut only once its folder entry is flushed.
  if (code == 0 && created) code = os::FlushFolderOf(path);
  if (code != 0 && start >= 0) (void)!::ftruncate(fd, start);
  if (::close(fd) != 0 && code == 0) code = OsErrorCode(errno);
  if (code != 0) return writeFailure(code);
  return std::nullopt;
}

RecordDelivery::RecordDelivery(const AppSettings& settings, UiServices& ui, KeyboardApi* keyboard,
                               std::string keyboardError)
    : settings_(settings), ui_(ui), keyboard_(keyboard), keyboardError_(std::move(keyboardError)) {}

DataRoute RecordDelivery::RouteOfData() const {
  if (settings_.Modo == kModeKR418) return DataRoute::kFile;
  if (settings_.Modo == kModeKeyboard) return DataRoute::kKeyboard;
  return DataRoute::kNowhere;
}

std::optional<std::string> RecordDelivery::DeliverData(std::string_view data) {
  switch (RouteOfData()) {
    case DataRoute::kFile:
      return WriteDataFile(settings_, ui_, SubstituteChars(settings_, data));
    case DataRoute::kKeyboard:
      TypeRecord(SubstituteChars(settings_, data));
      return std::nullopt;
    case DataRoute::kNowhere:
      break;
  }
  return "la modalit\xE0 \"" + settings_.Modo + "\" non consegna record di dati";
}

void RecordDelivery::DeliverReaderString(std::string_view content) {
  if (settings_.Modo != kModeReader) return;
  const std::string text = DecorateReaderString(settings_, content);
  ui_.LogData(text);
  TypeReaderString(text);
}

std::optional<std::string> RecordDelivery::KeyboardMissing() {
  if (keyboard_ == nullptr) {
    unavailable_ = true;
    return keyboardError_;
  }
  std::string failure = keyboard_->Ready();
  if (!failure.empty()) {
    unavailable_ = true;
    return failure;
  }
  // Which desktop interface the keys go through (X11 or Wayland differ in what windows they
  // reach): once, and again when typing works after a time without a keyboard.
  const std::string name(keyboard_->Name());
  if (keyboardWorked_ && unavailable_) {
    ui_.LogStatus(name.empty() ? std::string(" Tastiera di nuovo disponibile")
                               : " Tastiera di nuovo disponibile: digitazione tramite " + name);
  } else if (!keyboardWorked_ && !name.empty()) {
    ui_.LogStatus(" Digitazione tramite " + name);
  }
  keyboardWorked_ = true;
  unavailable_ = false;
  return std::nullopt;
}

void RecordDelivery::TypeRecord(std::string_view record) {
  if (!KeyboardReady(TextKind::kRecord, record)) return;
  const int every = settings_.OgniXcar;
  for (size_t i = 1; i <= record.size(); ++i) {
    const char c = record[i - 1];
    if (c == '\r') Pause(settings_.Record);
    if (every != 0 && i % static_cast<size_t>(every < 0 ? -every : every) == 0) {
      Pause(kEveryXPauseMs);
    }
    if (!TypeChar(c)) {
      ReportNotTyped(TextKind::kRecord, record, i - 1, keyboard_->Failure());
      return;
    }
    Pause(settings_.Intercar);
  }
}

void RecordDelivery::TypeReaderString(std::string_view text) {
  if (!KeyboardReady(TextKind::kReading, text)) return;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!TypeChar(text[i])) {
      ReportNotTyped(TextKind::kReading, text, i, keyboard_->Failure());
      return;
    }
    Pause(settings_.Intercar);
  }
}

// Asked again right before typing: a record was answered after its own check, but the
// desktop may have gone in between, and a reader string had no check.
bool RecordDelivery::KeyboardReady(TextKind kind, std::string_view text) {
  const std::optional<std::string> missing = KeyboardMissing();
  if (missing) ReportNotTyped(kind, text, 0, *missing);
  return !missing;
}

// The character went to the keyboard unless the keyboard is lost now, before it or on it: the
// character is not counted as typed then.
bool RecordDelivery::TypeChar(char c) {
  const bool typed = TypeText(*keyboard_, std::string_view(&c, 1));
  if (!keyboard_->Failure().empty()) {
    unavailable_ = true;
    return false;
  }
  if (typed) return true;
  char code[16];
  std::snprintf(code, sizeof code, " (0x%02X)", static_cast<unsigned char>(c));
  ui_.LogStatus(" " + ErrorMessage(err::kKeyboardCharUntypable) + code);
  return true;
}

// One line per text that was not typed whole: which one (its first characters, control
// characters and bytes above "z" as codes), how much of it went out, and why it stopped.
void RecordDelivery::ReportNotTyped(TextKind kind, std::string_view text, size_t typed,
                                    std::string_view why) {
  const bool record = kind == TextKind::kRecord;
  std::string line;
  if (typed == 0) {
    line = record ? " Record non digitato" : " Lettura non digitata";
  } else {
    line = std::string(record ? " Record interrotto" : " Lettura interrotta") + " dopo " +
           std::to_string(typed) + " di " + std::to_string(text.size()) + " caratteri";
  }
  line += " (\"" + ShowCodes(text.substr(0, kShownChars)) +
          (text.size() > kShownChars ? "...\"): " : "\"): ") + std::string(why);
  ui_.LogStatus(line);
}

void RecordDelivery::Pause(int milliseconds) {
  if (milliseconds > 0) ui_.Sleep(std::chrono::milliseconds(milliseconds));
}

}  // namespace qv
