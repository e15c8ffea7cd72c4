// The terminal line protocol on arbitrary received bytes, in every mode, with record delivery
// behind it (data file, typed keystrokes on a recording keyboard).
//
// Input: byte 0 picks the mode (bits 0-1: "KR418", "VO61/VU51", "EMULAZIONE TASTIERA", or one
// the program does not know), the ASCII view (bit 2) and the overwrite flag (bit 3); byte 1 is
// a character code used for a substitution and a preamble; the rest is the line.
//
// The target follows the line beside the receiver: it frames the messages itself and keeps the
// last length and checksum fields it saw. After every character it compares what the receiver
// did with what those fields allow:
//  - replies are only "o", "k" or "?"; "?" only for an ETX or EOT outside a message;
//  - a data field is answered "o" only when its length equals the last length field, (when a
//    checksum field is in force) its byte sum equals the checksum, no message was lost since
//    the length or a readable checksum, and its mode delivers it: stored before the "o", typed
//    after it; anything else gets "k";
//  - a message without data goes to the reader-string hand-off unchanged, with no reply;
//  - a malformed length field is the only failure, and it ends the event;
//  - the message buffer never grows beyond its cap; status texts begin with a blank.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "common/Errors.h"
#include "common/UiServices.h"
#include "config/AppSettings.h"
#include "keys/RecordingKeyboard.h"
#include "link/LineProtocol.h"
#include "link/NumberText.h"
#include "link/RecordDelivery.h"

namespace qv::fuzz {
namespace {

class QuietUi final : public UiServices {
 public:
  void LogStatus(std::string_view text) override { FUZZ_CHECK(!text.empty() && text[0] == ' '); }
  void LogData(std::string_view) override {}
  void ClearLogs() override {}
  void MessageBox(std::string_view) override {}
  void ShowError(std::string_view) override {}
  bool AsciiViewTicked() const override { return asciiView; }
  void ShowTransferStatus(bool) override {}
  void Sleep(std::chrono::milliseconds) override {}

  bool asciiView = false;
};

// What the receiver asked of its owner, in order.
struct Action {
  enum Kind { Reply, Data, Reader, Upload } kind;
  std::string text;
  bool operator==(const Action&) const = default;
};

class RecordingHooks final : public LineHooks {
 public:
  RecordingHooks(RecordDelivery& delivery, RecordingKeyboard& keyboard)
      : delivery_(delivery), keyboard_(keyboard) {}

  void SendText(std::string_view reply) override {
    FUZZ_CHECK(reply == "o" || reply == "k" || reply == "?");
    actions.push_back({Action::Reply, std::string(reply)});
  }
  void DiscardInput() override {}
  DataRoute RouteOfData() override { return delivery_.RouteOfData(); }
  std::optional<std::string> KeyboardMissing() override { return delivery_.KeyboardMissing(); }
  std::optional<std::string> DeliverData(std::string_view data) override {
    actions.push_back({Action::Data, std::string(data)});
    auto failure = delivery_.DeliverData(data);
    keyboard_.events.clear();
    return failure;
  }
  void DeliverReaderString(std::string_view content) override {
    actions.push_back({Action::Reader, std::string(content)});
    delivery_.DeliverReaderString(content);
    keyboard_.events.clear();
  }
  void SendFilesToTerminal() override { actions.push_back({Action::Upload, {}}); }
  bool UploadUnderway() override { return false; }

  std::vector<Action> actions;

 private:
  RecordDelivery& delivery_;
  RecordingKeyboard& keyboard_;
};

// The line as the target follows it: framing, and the last length and checksum fields.
class LineModel {
 public:
  explicit LineModel(DataRoute route) : route_(route) {}

  // The actions the receiver owes for `c`; `fails` is set when `c` must end the event.
  std::vector<Action> OnChar(uint8_t c, bool& fails) {
    fails = false;
    if (!inMessage_) {
      if (c == kSTX) Start();
      if (c == kETX) {
        distrusted_ = true;
        return {{Action::Reply, "?"}};
      }
      if (c == kEOT) return {{Action::Reply, "?"}, {Action::Upload, {}}};
      return {};
    }
    switch (c) {
      case kSTX:
        distrusted_ = true;
        Start();
        return {};
      case kESC:
        distrusted_ = true;
        inMessage_ = false;
        return {};
      case kETX:
        inMessage_ = false;
        return Process(fails);
      default:
        content_ += static_cast<char>(c);
        return {};
    }
  }

 private:
  void Start() {
    inMessage_ = true;
    content_.clear();
  }

  static std::optional<std::string> After(const std::string& content, std::string_view marker) {
    const size_t at = content.find(marker);
    if (at == std::string::npos) return std::nullopt;
    return content.substr(at + marker.size());
  }

  std::vector<Action> Process(bool& fails) {
    if (content_.size() > kMaxMessageBytes) return {};  // out of reach of the fuzzer's inputs
    if (auto field = After(content_, "@1")) {
      checksum_ = 0;
      distrusted_ = false;
      const std::optional<double> value = ParseNumber(*field);
      if (!value) {
        fails = true;
        return {};
      }
      length_ = *value;
    }
    if (auto field = After(content_, "@3")) {
      const std::optional<double> value = ParseNumber(*field);
      checksum_ = value.value_or(0);
      distrusted_ = !value;  // unreadable: distrusted; readable: whatever was lost is checked
    }
    const std::optional<std::string> data = After(content_, "@2");
    if (!data) {
      if (!After(content_, "@1") && !After(content_, "@3")) distrusted_ = true;
      return {{Action::Reader, content_}};
    }

    if (distrusted_) return {{Action::Reply, "k"}};
    double sum = 0;
    for (char ch : *data) sum += static_cast<uint8_t>(ch);
    const bool lengthOk = static_cast<double>(data->size()) == length_;
    const bool sumOk = checksum_ == 0 || sum == checksum_;
    if (!lengthOk || !sumOk) {
      distrusted_ = true;
      return {{Action::Reply, "k"}};
    }
    // The data file ("/dev/null" here) is written before "o"; typing comes after it; a mode
    // that delivers nothing is asked why, and the record refused.
    switch (route_) {
      case DataRoute::kFile:
        return {{Action::Data, *data}, {Action::Reply, "o"}};
      case DataRoute::kKeyboard:
        return {{Action::Reply, "o"}, {Action::Data, *data}};
      case DataRoute::kNowhere:
        break;
    }
    return {{Action::Data, *data}, {Action::Reply, "k"}};
  }

  DataRoute route_;
  bool distrusted_ = false;  // a message was lost since the last length or readable checksum
  bool inMessage_ = false;
  std::string content_;
  double length_ = 0;
  double checksum_ = 0;
};

}  // namespace
}  // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  using namespace qv::fuzz;
  if (size < 2) return 0;
  static const char* const kModes[] = {kModeKR418, kModeReader, kModeKeyboard, "kr418"};
  AppSettings settings;
  settings.Modo = kModes[data[0] & 3];
  settings.Overwrite = (data[0] & 8) != 0 ? 1 : 0;
  settings.NomeFile = "/dev/null";
  settings.OgniXcar = 3;
  settings.Preamble1 = settings.Character1 = data[1];
  settings.Substitute1 = static_cast<int16_t>(data[1] ^ 0x20);
  settings.Preamble2 = settings.Preamble3 = settings.Postamble1 = settings.Postamble2 =
      settings.Postamble3 = -1;
  settings.Character2 = settings.Character3 = settings.Character4 = settings.Character5 = -1;
  settings.Substitute2 = settings.Substitute3 = settings.Substitute4 = settings.Substitute5 = -1;

  QuietUi ui;
  ui.asciiView = (data[0] & 4) != 0;
  RecordingKeyboard keyboard;
  RecordDelivery delivery(settings, ui, &keyboard, {});
  RecordingHooks hooks(delivery, keyboard);
  LineProtocol receiver(hooks, ui);
  LineModel model(delivery.RouteOfData());

  for (size_t i = 2; i < size; ++i) {
    bool mustFail = false;
    const std::vector<Action> expected = model.OnChar(data[i], mustFail);
    hooks.actions.clear();
    bool failed = false;
    try {
      // An end of transmission ends the event; the next byte starts another, as later input.
      receiver.OnChar(data[i]);
    } catch (const AppError&) {
      failed = true;
    }
    FUZZ_CHECK(failed == mustFail);
    FUZZ_CHECK(hooks.actions == expected);
    FUZZ_CHECK(receiver.MessageBuffer().size() <= kMaxMessageBytes);
  }
  return 0;
}
