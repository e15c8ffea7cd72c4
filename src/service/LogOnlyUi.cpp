#include "service/LogOnlyUi.h"

#include <thread>

#include "common/Cp1252.h"
#include "common/StatusLine.h"

namespace qv::service {

void LogOnlyUi::LogStatus(std::string_view text) {
  lastText_ = text;
  log_ << StatusLinePrefix(std::chrono::system_clock::now()) << Cp1252ToUtf8(StatusLineText(text))
       << std::endl;
}

void LogOnlyUi::MessageBox(std::string_view text) {
  // Status texts start with a blank of their own; a box's text does not.
  if (lastText_ == " " + std::string(text)) return;
  LogStatus(" " + std::string(text));
}

void LogOnlyUi::ShowError(std::string_view message) { LogStatus(" " + std::string(message) + "."); }

void LogOnlyUi::Sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace qv::service
