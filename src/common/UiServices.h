#pragma once
// What the non-GUI code needs from the main window. The app implements it with Qt widgets;
// tests implement it with a recorder (tests/support/RecordingUi.h).
//
//   LogStatus(text)          one status-log line: time prefix (StatusLine.h) + text
//   LogData(text)            one data-log line
//   ClearLogs()              empties both logs (each connection attempt starts them afresh)
//   MessageBox(text)         the notice box under the application title. It does not wait (a
//                            box nobody closes must not stop the line) and shows the latest
//                            text, so the caller writes the event to the status log as well
//   ShowError(message)       the standard error box: message + "." under the application title
//   AsciiViewTicked()        state of "Visualizza il valore ASCII ..." (show control codes)
//   ShowTransferStatus(bool) shows or hides the transfer status window
//   Sleep(ms)                a blocking wait on the calling (UI) thread
//
// Texts are Windows-1252 bytes, as the line and the product's fixed texts are; the
// implementation converts them for display (Cp1252.h). Thread: UI thread only.
#include <chrono>
#include <string_view>

namespace qv {

class UiServices {
 public:
  virtual ~UiServices() = default;

  virtual void LogStatus(std::string_view text) = 0;
  virtual void LogData(std::string_view text) = 0;
  virtual void ClearLogs() = 0;
  virtual void MessageBox(std::string_view text) = 0;
  virtual void ShowError(std::string_view message) = 0;
  virtual bool AsciiViewTicked() const = 0;
  virtual void ShowTransferStatus(bool visible) = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

}  // namespace qv
