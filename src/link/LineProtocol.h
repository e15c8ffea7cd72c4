#pragma once
// The terminal's line protocol: a per-character receiver that frames messages (STX ... ETX),
// reads their "@1" length, "@3" checksum and "@2" data fields, checks data against them,
// answers "o", "k" or "?", writes the logs and hands its results on. It does no I/O itself:
// the port and the hand-offs are reached through LineHooks, the logs through UiServices.
//
//   LineProtocol(hooks, ui)     a receiver in its initial state (outside a message, all 0)
//   OnChar(c)                   applies the character rules to c; kEndEvent when the event's
//                               handling must stop here (after an end of transmission)
//   Reset()                     back to the initial state, as at a new connection: nothing
//                               received before it is completed or checked by what follows
//   ComputeChecksum(text)       sum of the byte values, no modulus
//   ShowCodes(text)             bytes below 33 or above 122 written as "{value}"
//   DataLogLine(data, codes)    the data log's line for a data field: the field (through
//                               ShowCodes when codes), only its first kDataLogShown bytes and
//                               its length when it is longer
//
// The checksum: none since the last length message, or a checksum of 0, judges data by its
// length alone, as long as the line has been clean since that length. A checksum message that
// cannot be read, or any sign of a message lost on the way (an ETX outside a message, a
// message cut off by STX or ESC, a message with no field marker, a data field that failed its
// checks) makes
// the following data fields fail with "k" until the next length or a readable checksum: the
// lost message may have been the checksum, and the data would go unchecked.
// A data field that passes the checks gets "o" only when it can be delivered: in the data file
// before the reply; typed after it, so a keyboard must be there before it. A record the file
// refused, one with no keyboard to type it, or one that no mode takes, gets "k" and a status
// line saying why, so the terminal keeps it and sends it again.
// Failures (a malformed length field, a refused reply, a failed hand-off) are exceptions; they
// end the handling of the port event, and the receiver is left as the rules had made it.
//
// Memory stays bounded whatever the line sends: characters outside a message are never
// processed (only STX, which empties the buffer, starts a message), so they are not kept; and
// a message keeps at most kMaxMessageBytes. A longer one is refused at its ETX: a data message
// gets "k" and the length error line, anything else is dropped with a status line. The buffer
// gives back the memory of a long message when the next one starts.
//
// Thread: UI thread only, one event at a time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

class UiServices;

inline constexpr uint8_t kSTX = 2;
inline constexpr uint8_t kETX = 3;
inline constexpr uint8_t kEOT = 4;
inline constexpr uint8_t kESC = 27;

// The only characters whose handling reaches beyond the receiver (a reply, a discard of waiting
// input, a hand-off) and so may depend on what is still waiting on the port: a reader may take
// every character before one of them in one go, but must hand that one over before it reads on.
inline constexpr std::array<uint8_t, 2> kHandOffChars{kETX, kEOT};

inline constexpr size_t kMaxMessageBytes = 1 << 20;
inline constexpr size_t kDataLogShown = 4096;

// Where the mode sends an accepted data field. Only the file can say whether the record
// arrived, so it is stored before the reply; typing is paced and would keep the terminal
// waiting, so it comes after the reply, once the keyboard has been found there.
enum class DataRoute { kFile, kKeyboard, kNowhere };

// What the receiver asks of its owner. Each call returns when its work is done.
class LineHooks {
 public:
  virtual ~LineHooks() = default;
  virtual void SendText(std::string_view reply) = 0;  // the port's SendText
  virtual void DiscardInput() = 0;                    // drop waiting input
  virtual DataRoute RouteOfData() = 0;                // read at each record
  // Before a record to type is answered: why no keyboard can type it, when none can.
  virtual std::optional<std::string> KeyboardMissing() = 0;
  // An accepted data field; the failure's text when it was not stored (already shown).
  virtual std::optional<std::string> DeliverData(std::string_view data) = 0;
  virtual void DeliverReaderString(std::string_view content) = 0;  // content without "@2"
  virtual void SendFilesToTerminal() = 0;                          // the upload
  virtual bool UploadUnderway() = 0;  // an upload runs or its finish is not yet through
};

double ComputeChecksum(std::string_view text);
std::string ShowCodes(std::string_view text);
std::string DataLogLine(std::string_view data, bool codes);

class LineProtocol {
 public:
  enum class Next { kGoOn, kEndEvent };

  LineProtocol(LineHooks& hooks, UiServices& ui);

  Next OnChar(uint8_t c);
  void Reset();

  bool InMessage() const { return InMessage_; }
  const std::string& MessageBuffer() const { return MessageBuffer_; }
  double DeclaredLength() const { return DeclaredLength_; }
  double ReceivedChecksum() const { return ReceivedChecksum_; }
  double ComputedChecksum() const { return ComputedChecksum_; }

 private:
  void StartMessage();
  void Distrust(std::string_view why);
  void Append(uint8_t c);
  Next EndOfTransmission();
  void ProcessMessage();
  void RefuseOversized();
  void CheckData(std::string_view data);
  void Accept();
  void Refuse(const std::string& why);

  LineHooks& hooks_;
  UiServices& ui_;

  bool InMessage_ = false;
  std::string MessageBuffer_;
  uint64_t messageLength_ = 0;     // characters since STX, kept or not
  bool eotIgnoredLogged_ = false;  // the running upload has had its "EOT ignored" line
  // Why the next data field cannot be trusted, if it cannot: since the last length message a
  // message was lost or damaged, so a checksum the terminal sent may be missing. Empty: none.
  std::string unverifiable_;
  double DeclaredLength_ = 0;
  double ReceivedChecksum_ = 0;
  double ComputedChecksum_ = 0;
};

}  // namespace qv
