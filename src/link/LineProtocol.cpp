#include "link/LineProtocol.h"

#include <chrono>

#include "common/ByteCode.h"
#include "common/Errors.h"
#include "common/UiServices.h"
#include "link/NumberText.h"

namespace qv {
namespace {

constexpr std::string_view kLengthMarker = "@1";
constexpr std::string_view kDataMarker = "@2";
constexpr std::string_view kChecksumMarker = "@3";

constexpr auto kUploadDelay = std::chrono::milliseconds(2000);

// A message buffer that grew past this for a long message gives its memory back at the next
// STX: one huge record must not keep its megabyte for the rest of the run.
constexpr size_t kBufferKeptCapacity = 64 * 1024;

constexpr std::string_view kChecksumUnreadable =
    " Errore checksum illeggibile: dati non verificabili";
constexpr std::string_view kMessageLost =
    " Errore di linea: messaggio perso dopo la lunghezza, dati non verificabili";
constexpr std::string_view kAfterRefusal =
    " Dati rifiutati in precedenza senza nuova lunghezza: dati non verificabili";

// The text after the first occurrence of `marker`, if it occurs.
bool FieldAfter(std::string_view content, std::string_view marker, std::string_view& field) {
  const size_t at = content.find(marker);
  if (at == std::string_view::npos) return false;
  field = content.substr(at + marker.size());
  return true;
}

}  // namespace

double ComputeChecksum(std::string_view text) {
  double sum = 0;
  for (char c : text) sum += static_cast<uint8_t>(c);
  return sum;
}

std::string ShowCodes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 33 || byte > 122) {
      AppendByteCode(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

// The pane lays a line out whole, in time that grows faster than its length: a record of a
// megabyte would freeze the window for seconds before its reply. The data file gets every byte.
std::string DataLogLine(std::string_view data, bool codes) {
  const std::string_view shown = data.substr(0, kDataLogShown);
  std::string line = codes ? ShowCodes(shown) : std::string(shown);
  if (shown.size() < data.size()) {
    line += " ... (record di " + std::to_string(data.size()) + " caratteri, mostrati i primi " +
            std::to_string(shown.size()) + ")";
  }
  return line;
}

LineProtocol::LineProtocol(LineHooks& hooks, UiServices& ui) : hooks_(hooks), ui_(ui) {}

//  state    | character     | action                                             | next
//  ---------+---------------+----------------------------------------------------+--------
//  outside  | STX           | empty the buffer                                   | inside
//  outside  | ETX           | reply "?"                                          | outside
//  outside  | EOT           | reply "?", discard input, wait 2000 ms, upload,    | outside
//           |               | end the event; while an upload is underway: reply  |
//           |               | "?", log (once per upload), go on with the event   |
//  outside  | ESC, other    | none (never processed, so not kept)                | outside
//  inside   | STX           | empty the buffer                                   | inside
//  inside   | ETX           | process the message                                | outside
//  inside   | ESC           | none, buffer kept                                  | outside
//  inside   | EOT, other    | append                                             | inside
LineProtocol::Next LineProtocol::OnChar(uint8_t c) {
  if (!InMessage_) {
    switch (c) {
      case kSTX:
        StartMessage();
        break;
      case kETX:
        Distrust(kMessageLost);
        hooks_.SendText("?");
        break;
      case kEOT:
        return EndOfTransmission();
      default:
        break;
    }
    return Next::kGoOn;
  }
  switch (c) {
    case kSTX:
      Distrust(kMessageLost);
      StartMessage();
      break;
    case kETX:
      InMessage_ = false;
      ProcessMessage();
      break;
    case kESC:
      Distrust(kMessageLost);
      InMessage_ = false;
      break;
    default:
      Append(c);
      break;
  }
  return Next::kGoOn;
}

// A new connection owes nothing to the old one: a message cut off there must not be completed
// by what the line brings now, nor new data be checked against a length, a checksum or a
// distrust that came before. The upload's own note stays: an upload outlives a reconnection.
void LineProtocol::Reset() {
  InMessage_ = false;
  MessageBuffer_.clear();
  messageLength_ = 0;
  unverifiable_.clear();
  DeclaredLength_ = 0;
  ReceivedChecksum_ = 0;
  ComputedChecksum_ = 0;
}

// The first reason is kept: it is the one that lost the checksum.
void LineProtocol::Distrust(std::string_view why) {
  if (unverifiable_.empty()) unverifiable_ = why;
}

void LineProtocol::StartMessage() {
  InMessage_ = true;
  MessageBuffer_.clear();
  if (MessageBuffer_.capacity() > kBufferKeptCapacity) MessageBuffer_.shrink_to_fit();
  messageLength_ = 0;
}

void LineProtocol::Append(uint8_t c) {
  ++messageLength_;
  if (MessageBuffer_.size() < kMaxMessageBytes) MessageBuffer_ += static_cast<char>(c);
}

LineProtocol::Next LineProtocol::EndOfTransmission() {
  hooks_.SendText("?");
  // One upload at a time: an EOT while one runs (a terminal that repeats itself, or line noise)
  // starts nothing and stops nothing, and the line goes on answering records.
  if (hooks_.UploadUnderway()) {
    if (!eotIgnoredLogged_) ui_.LogStatus(" Fine trasmissione ignorata: trasferimento in corso");
    eotIgnoredLogged_ = true;
    return Next::kGoOn;
  }
  eotIgnoredLogged_ = false;
  // Whatever the terminal sent after its EOT belongs to no message: it is dropped unread.
  hooks_.DiscardInput();
  ui_.Sleep(kUploadDelay);
  hooks_.SendFilesToTerminal();
  return Next::kEndEvent;
}

void LineProtocol::ProcessMessage() {
  if (messageLength_ > MessageBuffer_.size()) {
    RefuseOversized();
    return;
  }
  // The three tests run in this order on the whole content; one content may pass several.
  const std::string_view content = MessageBuffer_;
  std::string_view field;
  if (FieldAfter(content, kLengthMarker, field)) {
    ReceivedChecksum_ = 0;
    unverifiable_.clear();
    const auto length = ParseNumber(field);
    if (!length) {
      throw AppError("'" + std::string(field) + "' is not a valid floating point value");
    }
    DeclaredLength_ = *length;
    ui_.LogStatus(" Dati in Arrivo " + std::string(field) + " Caratteri");
  }
  if (FieldAfter(content, kChecksumMarker, field)) {
    // A checksum that cannot be read is no "no checksum": noise that hits it must not turn the
    // check off for the data that follows.
    const auto checksum = ParseNumber(field);
    ReceivedChecksum_ = checksum.value_or(0);
    if (checksum) {
      unverifiable_.clear();  // whatever was lost, the data is checked against this
      ui_.LogStatus(" Valore checksum ricevuto = " + FormatGeneral(ReceivedChecksum_));
    } else {
      unverifiable_ = kChecksumUnreadable;
      ui_.LogStatus(" Valore checksum illeggibile (" + ShowCodes(field) + ")");
    }
  }
  if (!FieldAfter(content, kDataMarker, field)) {
    // A reader's string has no marker; from a terminal, such a message is one whose marker
    // the line damaged.
    if (content.find(kLengthMarker) == std::string_view::npos &&
        content.find(kChecksumMarker) == std::string_view::npos) {
      Distrust(kMessageLost);
    }
    hooks_.DeliverReaderString(content);
    return;
  }
  CheckData(field);
}

void LineProtocol::CheckData(std::string_view data) {
  ComputedChecksum_ = ReceivedChecksum_ != 0 ? ComputeChecksum(data) : 0;
  // Logged before the checks, so that rejected data shows too.
  ui_.LogData(DataLogLine(data, ui_.AsciiViewTicked()));
  if (!unverifiable_.empty()) {
    Refuse(unverifiable_);
    return;
  }
  // A data field that fails its checks may have been a damaged checksum message ("@3" hit
  // into "@2"): the data after it, until a new length, is not trusted either.
  if (static_cast<double>(data.size()) != DeclaredLength_) {
    Distrust(kAfterRefusal);
    Refuse(" Errore Nei Dati Arrivati (" + std::to_string(data.size()) + ")");
    return;
  }
  if (ReceivedChecksum_ != ComputedChecksum_) {
    Distrust(kAfterRefusal);
    Refuse(" Errore calcolo checksum (" + FormatGeneral(ComputedChecksum_) + ")");
    return;
  }
  switch (hooks_.RouteOfData()) {
    case DataRoute::kFile:
      if (const auto failure = hooks_.DeliverData(data)) {
        Refuse(" Dati non memorizzati: " + *failure);
        return;
      }
      Accept();
      return;
    case DataRoute::kKeyboard:
      if (const auto missing = hooks_.KeyboardMissing()) {
        Refuse(" Dati non digitati: " + *missing);
        return;
      }
      Accept();
      hooks_.DeliverData(data);
      return;
    case DataRoute::kNowhere:
      Refuse(" Dati non consegnati: " + hooks_.DeliverData(data).value_or(""));
      return;
  }
}

void LineProtocol::Accept() {
  hooks_.SendText("o");
  ui_.LogStatus(" Dati Arrivati Correttamente");
}

void LineProtocol::Refuse(const std::string& why) {
  hooks_.SendText("k");
  ui_.LogStatus(why);
}

// A message longer than the receiver keeps cannot be checked or delivered whole. A data
// message is refused as a length error, with its true size, so the terminal sees "k" and
// nothing partial is ever stored; any other content is dropped.
void LineProtocol::RefuseOversized() {
  const size_t marker = MessageBuffer_.find(kDataMarker);
  if (marker != std::string::npos) {
    hooks_.SendText("k");
    ui_.LogStatus(" Errore Nei Dati Arrivati (" +
                  std::to_string(messageLength_ - marker - kDataMarker.size()) + ")");
    return;
  }
  ui_.LogStatus(" Messaggio troppo lungo scartato (" + std::to_string(messageLength_) +
                " caratteri)");
}

}  // namespace qv
