#pragma once
// Where accepted terminal data and reader strings go, by the mode of the settings: the data
// file ("KR418"), typed keystrokes ("EMULAZIONE TASTIERA", "VO61/VU51"), or nowhere.
// Every operation reads AppSettings at the moment of the call, so a saved change applies to
// the next record.
//
//   SubstituteChars(settings, record)       one pass over the five substitution pairs
//   DecorateReaderString(settings, text)    preambles + text + postambles (negative codes: none)
//   WriteDataFile(settings, ui, record)     appends to, or replaces, the data file and flushes
//                                           it to stable storage; the failure's text (already
//                                           shown) when the record is not safely there
//   RecordDelivery::RouteOfData()           where the mode sends a data field
//   RecordDelivery::DeliverData(data)       by mode: store or type; the failure's text when
//                                           the record was not stored (or no mode takes it)
//   RecordDelivery::DeliverReaderString(s)  "VO61/VU51": decorate, log, type
//   RecordDelivery::KeyboardMissing()       whether a record can be typed now, asked before
//                                           its answer: opens the keyboard on demand, or anew
//                                           after it was lost; why not, when it cannot
//   RecordDelivery::TypeRecord(record)      typing with the record pauses
//   RecordDelivery::TypeReaderString(text)  typing with the character pause only
//
// The data file gets the bytes exactly as received, with nothing added. It must be a regular
// file or a character device (/dev/null); it is opened without blocking, so a FIFO can never
// hold the line. A file that cannot be opened, or is of another kind, is reported in a message
// box; a write, flush or close that fails after the opening in the standard error box. Either
// way the record is not in the file, and the caller learns it, so the terminal can be told to
// keep it. A replacing write (Overwrite) goes to a new file renamed over the old one, so a
// failure leaves the last stored record in place; a symbolic link stays a link.
// Pauses go through UiServices::Sleep; a negative pause from a hand-edited INI counts as 0.
// Typing: a record is answered before it is typed (paced typing outlasts the terminal's
// patience), so the line protocol asks KeyboardMissing() first and answers "k" with the reason
// when there is no keyboard (none could be opened, or the one in use was lost), so the terminal
// keeps the record. A keyboard lost while a text is typed (its desktop went away) stops the
// typing, and one status line names the text, how much of it was typed and why it stopped;
// a reader string, which gets no answer, is reported the same way when there is no keyboard
// at all. Nothing is typed after a loss until a later KeyboardMissing() finds a keyboard
// again (the status log says so). Each character the keyboard cannot type gets a line too.
//
// Thread: UI thread only (the pauses block it, as the product intends).
#include <optional>
#include <string>
#include <string_view>

#include "link/LineProtocol.h"

namespace qv {

struct AppSettings;
class UiServices;
class KeyboardApi;

std::string SubstituteChars(const AppSettings& settings, std::string_view record);
std::string DecorateReaderString(const AppSettings& settings, std::string_view content);
std::optional<std::string> WriteDataFile(const AppSettings& settings, UiServices& ui,
                                         std::string_view record);

class RecordDelivery {
 public:
  // `keyboard` may be null (no keyboard on this desktop); `keyboardError` is then the text that
  // tells the user so (the keyboard factory's error), logged once.
  RecordDelivery(const AppSettings& settings, UiServices& ui, KeyboardApi* keyboard,
                 std::string keyboardError);

  DataRoute RouteOfData() const;
  std::optional<std::string> DeliverData(std::string_view data);
  void DeliverReaderString(std::string_view content);
  std::optional<std::string> KeyboardMissing();
  void TypeRecord(std::string_view record);
  void TypeReaderString(std::string_view text);

 private:
  enum class TextKind { kRecord, kReading };

  bool KeyboardReady(TextKind kind, std::string_view text);
  bool TypeChar(char c);  // false once the keyboard is lost: the rest of the text is dropped
  void ReportNotTyped(TextKind kind, std::string_view text, size_t typed, std::string_view why);
  void Pause(int milliseconds);

  const AppSettings& settings_;
  UiServices& ui_;
  KeyboardApi* keyboard_;
  std::string keyboardError_;
  bool keyboardWorked_ = false;  // a keyboard was ready once (and the status log said which)
  bool unavailable_ = false;     // since then it was missing or lost, and has not come back
};

}  // namespace qv
