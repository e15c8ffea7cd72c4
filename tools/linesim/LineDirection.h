#pragma once
// One direction of the simulated cable: bytes go in when the far end writes them and come out
// when a real line would have delivered them.
//
//   LineDirection(charTime, latency, noise, seed)
//   Room(now)          how many bytes the transmitter takes now (its small FIFO has space)
//   Accept(bytes, now) queues bytes: each leaves the transmitter one charTime after the one
//                      before it (never before now) and arrives `latency` later; noise may
//                      damage (one bit flipped) or drop it
//   NextDue()          the arrival time of the oldest queued byte, if any
//   TakeDue(now)       the bytes that have arrived by now, dropped ones left out
//   FifoFreesAt(now)   when Room() becomes non-zero again
//   Counts()           bytes taken in, delivered, damaged, dropped
//
// Noise: every accepted byte draws from a generator seeded with `seed`, so the same seed and
// the same byte stream damage the same bytes. Not thread-safe; the cable's one loop owns it.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace qvtools {

using Clock = std::chrono::steady_clock;

struct Noise {
  double errorRate = 0;  // chance that a byte arrives with one bit flipped
  double dropRate = 0;   // chance that a byte never arrives
};

struct DirectionCounts {
  uint64_t accepted = 0;
  uint64_t delivered = 0;
  uint64_t damaged = 0;
  uint64_t dropped = 0;
};

class LineDirection {
 public:
  // A transmitter holds at most this many bytes not yet on the wire, like a UART's FIFO; the
  // writer at the far end is held back beyond it, as by a real port's speed.
  static constexpr int kFifoChars = 64;

  LineDirection(Clock::duration charTime, Clock::duration latency, Noise noise, uint64_t seed);

  size_t Room(Clock::time_point now) const;
  void Accept(std::string_view bytes, Clock::time_point now);
  std::optional<Clock::time_point> NextDue() const;
  std::string TakeDue(Clock::time_point now);
  Clock::time_point FifoFreesAt() const;
  const DirectionCounts& Counts() const { return counts_; }

 private:
  struct InFlight {
    Clock::time_point arrives;
    char byte;
    bool dropped;
  };
  double Draw();

  Clock::duration charTime_;
  Clock::duration latency_;
  Noise noise_;
  std::mt19937_64 rng_;
  Clock::time_point wireFreeAt_{};
  std::deque<InFlight> inFlight_;
  DirectionCounts counts_;
};

}  // namespace qvtools
