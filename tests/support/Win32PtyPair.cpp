// The port tests' far end on Windows: the far COM port of the linked pair (Win32ComLine.h).
// Closing it does not hang the near port up, since the cable between them stays.
#include <chrono>

#include "support/Deadline.h"
#include "support/PtyPair.h"
#include "support/Win32ComLine.h"

namespace qv::test {

PtyPair::PtyPair() : master_(OpenFarEnd()), slavePath_(NearPort()) {}

PtyPair::~PtyPair() { CloseMaster(); }

void PtyPair::CloseMaster() {
  if (master_ != -1) CloseFarEnd(master_);
  master_ = -1;
}

void PtyPair::Write(std::string_view bytes) const { WriteAll(master_, bytes); }

size_t PtyPair::WriteSome(std::string_view bytes) const {
  WriteAll(master_, bytes);
  return bytes.size();
}

std::string PtyPair::ReadExactly(size_t count, int timeoutMs) const {
  std::string out;
  const Deadline deadline{std::chrono::milliseconds(timeoutMs)};
  while (out.size() < count) {
    const int left = deadline.MillisecondsLeft();
    if (left == 0) break;
    out += ReadSome(master_, count - out.size(), left);
  }
  return out;
}

}  // namespace qv::test
