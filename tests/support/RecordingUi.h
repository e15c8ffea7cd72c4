#pragma once
// UiServices that records what the core asks of the window, for tests. Sleeps do not wait:
// they are added up in `sleeps` (and advance `clock` when one is given), so no test sleeps.
#include <chrono>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/UiServices.h"

namespace qv::test {

class RecordingUi final : public UiServices {
 public:
  void LogStatus(std::string_view text) override { status.emplace_back(text); }
  void LogData(std::string_view text) override { data.emplace_back(text); }
  void ClearLogs() override {
    status.clear();
    data.clear();
    ++clears;
  }
  void MessageBox(std::string_view text) override { messages.emplace_back(text); }
  void ShowError(std::string_view message) override { errors.emplace_back(message); }
  bool AsciiViewTicked() const override { return asciiView; }
  void ShowTransferStatus(bool visible) override { statusWindow.push_back(visible); }
  void Sleep(std::chrono::milliseconds duration) override;

  std::vector<std::string> status;
  std::vector<std::string> data;
  std::vector<std::string> messages;
  std::vector<std::string> errors;
  std::vector<bool> statusWindow;
  std::vector<std::chrono::milliseconds> sleeps;
  int clears = 0;
  bool asciiView = false;
  ManualClock* clock = nullptr;
};

}  // namespace qv::test
