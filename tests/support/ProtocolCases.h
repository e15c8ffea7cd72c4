#pragma once
// One table of byte streams sent by a terminal or a reader, with everything each must cause.
// It is run twice: into the bare receiver (LineProtocolTest) and through a real pseudo-terminal
// into TerminalLink (TerminalLinkTest), so both must agree with it.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "config/AppSettings.h"
#include "keys/RecordingKeyboard.h"
#include "support/RecordingUi.h"

namespace qv::test {

// STX + content + ETX.
std::string Frame(std::string_view content);

struct ProtocolCase {
  std::string name{};
  std::string input{};                      // bytes on the line
  void (*setup)(AppSettings&) = nullptr;    // on top of the defaults (see DefaultSettings)
  std::optional<std::string> fileBefore{};  // data file before (nullopt: none)
  std::string replies{};                    // every reply character, in order
  std::vector<std::string> status{};        // status texts (no time prefix)
  std::vector<std::string> data{};          // data-log lines
  std::optional<std::string> fileAfter{};   // data file after (nullopt: none)
  std::string typed{};                      // text typed on the keyboard
  std::vector<std::string> messages{};      // message boxes; "{file}" is the data file's path
  std::vector<std::string> errors{};        // standard error boxes
  int uploads = 0;                          // end-of-transmission hand-offs
  bool asciiView = false;                   // "show codes" ticked
  bool fileIsDevice = false;                // the data file is a device: its content is not read
  std::string keyboardFailure{};            // the keyboard types nothing and says this
};

void PrintTo(const ProtocolCase& row, std::ostream* out);

// KR418 mode, data file `file`, appended, no substitutions, no pre/postambles, no pauses.
AppSettings DefaultSettings(const std::string& file);

const std::vector<ProtocolCase>& ProtocolCases();

// What a run of one row produced.
struct Outcome {
  const RecordingUi& ui;
  const RecordingKeyboard& keyboard;
  const std::string& replies;
  int uploads;
  const std::string& file;  // the data file the row's settings name
};
void ExpectOutcome(const ProtocolCase& row, const Outcome& got);

// The key events that typing `text` makes.
std::vector<RecordedKey> KeysFor(std::string_view text);

// Replaces "{file}" in each text by the path.
std::vector<std::string> WithPath(std::vector<std::string> texts, const std::string& path);

}  // namespace qv::test
