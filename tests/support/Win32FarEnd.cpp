// The terminal's end on Windows: the far COM port of the linked pair (Win32ComLine.h).
// HangUp lets the far port go, but the cable between the two stays, so the near port does not
// see it hang up.
#include <chrono>

#include "support/Deadline.h"
#include "support/FarEnd.h"
#include "support/Win32ComLine.h"

namespace qv::test {

FarEnd::FarEnd() : master_(OpenFarEnd()), slavePath_(NearPort()) {}

FarEnd::~FarEnd() { HangUp(); }

void FarEnd::HangUp() {
  if (master_ != -1) CloseFarEnd(master_);
  master_ = -1;
}

void FarEnd::Send(std::string_view bytes) const { WriteAll(master_, bytes); }

size_t FarEnd::SendSome(std::string_view bytes) const {
  Send(bytes);
  return bytes.size();
}

const std::string& FarEnd::Received() {
  for (std::string got; !(got = ReadSome(master_, 4096, 1)).empty();) received_ += got;
  return received_;
}

bool FarEnd::AwaitReceived(size_t count, int timeoutMs) {
  const Deadline deadline{std::chrono::milliseconds(timeoutMs)};
  while (Received().size() < count) {
    const int left = deadline.MillisecondsLeft();
    if (left == 0) return false;
    received_ += ReadSome(master_, count - received_.size(), left);
  }
  return true;
}

}  // namespace qv::test
