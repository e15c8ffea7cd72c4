#include "support/RecordingUi.h"

namespace qv::test {

void RecordingUi::Sleep(std::chrono::milliseconds duration) {
  sleeps.push_back(duration);
  if (clock != nullptr) clock->AdvanceMs(duration.count());
}

}  // namespace qv::test
