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
// Without a keyboard (null KeyboardApi) nothing is typed: the reason is logged once, and each
// record that could not be typed gets a status line of its own, so none vanishes unseen; so
// does each character the keyboard cannot type. A keyboard that stops working (the desktop
// ended it) is then treated the same way: its reason once, and a line per record.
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
  void TypeRecord(std::string_view record);
  void TypeReaderString(std::string_view text);

 private:
  bool KeyboardReady();
  bool KeyboardLost();
  bool TypeChar(char c);  // false once the keyboard is lost: the rest of the text is dropped
  void Pause(int milliseconds);

  const AppSettings& settings_;
  UiServices& ui_;
  KeyboardApi* keyboard_;
  std::string keyboardError_;
  bool keyboardReported_ = false;  // the keyboard (or why there is none) is in the status log
  bool failureReported_ = false;   // why the keyboard stopped working is in the status log
};

}  // namespace qv
