#include "termsim/ResumeMatcher.h"

#include "termsim/Messages.h"

namespace qvtools {

std::string ResumeMatcher::Feed(std::string_view bytes) {
  std::string pass;
  for (const char c : bytes) {
    if (seen_) {
      stray_ += c;
      continue;
    }
    held_ += c;
    // Let go of held bytes from the front until what is left is a prefix of the command.
    while (!held_.empty() && kResumeCommand.substr(0, held_.size()) != held_) {
      pass += held_.front();
      held_.erase(0, 1);
    }
    if (held_.size() == kResumeCommand.size()) {
      seen_ = true;
      held_.clear();
    }
  }
  return pass;
}

}  // namespace qvtools
