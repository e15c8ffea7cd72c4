#pragma once
// Two pseudo-terminals joined into a simulated serial cable.
//
//   Cable(options)        makes both ends (A and B) and their symlinks
//   End(0|1)              end A or B
//   Run(signalFd, out)    carries bytes both ways until SIGTERM, SIGINT or SIGHUP arrives on
//                         the signalfd; SIGUSR1 and the periodic timer write a report to out;
//                         SIGUSR2 unplugs end A or plugs a new one in (ToggleEndA)
//   ToggleEndA(out)       unplugs end A: its pair and link go away, as a USB adapter's device
//                         does, and whatever is on its way to it is lost, as is what end B sends
//                         until it is back ("A unplugged" to out); or plugs a new pair in under
//                         the same link name ("A <device>" to out)
//   Report()              "A->B carried ... damaged ... dropped ..." for both directions, and
//                         after an unplug how often and how many bytes for end A it cost
//
// With a capture path, every byte's arrival at the far end is recorded there (Capture.h).
//
// Pacing: each direction sends one character per (1 start + data + parity + stop) bits at the
// given baud, then holds it for the one-way latency. Everything runs on the caller's thread.
#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "lineio/RawLine.h"
#include "linesim/Capture.h"
#include "linesim/LineDirection.h"
#include "linesim/PtyEnd.h"

namespace qvtools {

struct CableOptions {
  LineSettings line;
  std::chrono::microseconds latency{0};
  Noise noise;
  uint64_t seed = 1;
  std::string linkA;
  std::string linkB;
  std::chrono::milliseconds reportEvery{0};  // 0: only on SIGUSR1 and at the end
  std::string capturePath;                   // empty: no capture (linesim/Capture.h)
};

class Cable {
 public:
  explicit Cable(const CableOptions& options);
  const PtyEnd& End(int index) const { return *ends_[index]; }
  void Run(int signalFd, std::ostream& out);
  void ToggleEndA(std::ostream& out);
  std::string Report() const;

 private:
  // Moves what has arrived in direction d onto its destination master; false when the
  // destination cannot take more now.
  void Deliver(int d, Clock::time_point now);
  void Take(int d, Clock::time_point now);

  std::unique_ptr<PtyEnd> ends_[2];  // ends_[0] is empty while end A is unplugged
  std::string linkA_;
  uint64_t unplugs_ = 0;
  uint64_t lostUnplugged_ = 0;   // bytes for end A lost because it was away
  LineDirection directions_[2];  // 0: A to B, 1: B to A
  std::string outbox_[2];        // arrived, not yet written to the destination master
  std::chrono::milliseconds reportEvery_;
  std::unique_ptr<Capture> capture_;
};

}  // namespace qvtools
