#pragma once
// The window's services for a line that runs with nobody watching: every status line goes to a
// log stream (standard error, which the journal keeps), and nothing ever waits for a person.
//
//   LogOnlyUi(log)           log receives one UTF-8 line per status line, flushed at once
//   LogStatus(text)          the status line: time prefix (StatusLine.h) + text
//   LogData(text)            nothing: the records are in the data file, and the status lines
//                            already say what arrived and how it was answered
//   ClearLogs()              nothing: a journal keeps what came before each connection
//   MessageBox(text)         a status line, unless the line just written says the same (the
//                            callers write the event there as well)
//   ShowError(message)       a status line: message + "."
//   AsciiViewTicked()        false
//   ShowTransferStatus(b)    nothing: there is no window to show
//   Sleep(ms)                a real sleep of the calling thread
//
// Thread: UI thread only, as every UiServices.
#include <ostream>
#include <string>

#include "common/UiServices.h"

namespace qv::service {

class LogOnlyUi final : public UiServices {
 public:
  explicit LogOnlyUi(std::ostream& log) : log_(log) {}

  void LogStatus(std::string_view text) override;
  void LogData(std::string_view /*text*/) override {}
  void ClearLogs() override {}
  void MessageBox(std::string_view text) override;
  void ShowError(std::string_view message) override;
  bool AsciiViewTicked() const override { return false; }
  void ShowTransferStatus(bool /*visible*/) override {}
  void Sleep(std::chrono::milliseconds duration) override;

 private:
  std::ostream& log_;
  std::string lastText_;  // the text of the last status line, without its prefix
};

}  // namespace qv::service
