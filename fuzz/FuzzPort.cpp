#include "FuzzPort.h"

#include "common/ErrorCodes.h"
#include "common/Errors.h"

namespace qv::fuzz {

int FuzzPort::TimerTriggerRemaining(TriggerHandle, int32_t& ticksLeft) {
  ticksLeft = 0;
  return 0;
}

int FuzzPort::GetEngineSlot(int, void*& record) {
  record = nullptr;
  return 0;
}

uint8_t FuzzPort::ReadChar() {
  // The real port raises the same when asked for a character that is not there.
  if (read_ >= available_) throw ECommException(err::kBufferIsEmpty);
  return static_cast<uint8_t>(input_[read_++]);
}

int FuzzPort::DiscardInput() {
  read_ = available_;
  return 0;
}

}  // namespace qv::fuzz
