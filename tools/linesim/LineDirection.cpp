#include "linesim/LineDirection.h"

#include <algorithm>

namespace qvtools {

LineDirection::LineDirection(Clock::duration charTime, Clock::duration latency, Noise noise,
                             uint64_t seed)
    : charTime_(charTime), latency_(latency), noise_(noise), rng_(seed) {}

double LineDirection::Draw() {
  // 53 random bits as a fraction in [0, 1): the same on every platform, unlike the standard
  // distributions, so a seed names the same run everywhere.
  return static_cast<double>(rng_() >> 11) * 0x1.0p-53;
}

size_t LineDirection::Room(Clock::time_point now) const {
  if (charTime_ == Clock::duration::zero()) return 4096;
  const auto queued = wireFreeAt_ > now ? (wireFreeAt_ - now) / charTime_ : 0;
  return queued >= kFifoChars ? 0 : static_cast<size_t>(kFifoChars - queued);
}

Clock::time_point LineDirection::FifoFreesAt() const {
  return wireFreeAt_ - charTime_ * (kFifoChars - 1);
}

void LineDirection::Accept(std::string_view bytes, Clock::time_point now) {
  for (char byte : bytes) {
    ++counts_.accepted;
    wireFreeAt_ = std::max(wireFreeAt_, now) + charTime_;
    const bool dropped = Draw() < noise_.dropRate;
    const bool damaged = Draw() < noise_.errorRate;
    const int bit = static_cast<int>(Draw() * 8);
    if (dropped) {
      ++counts_.dropped;
    } else if (damaged) {
      ++counts_.damaged;
      byte = static_cast<char>(byte ^ (1 << bit));
    }
    inFlight_.push_back({wireFreeAt_ + latency_, byte, dropped});
  }
}

std::optional<Clock::time_point> LineDirection::NextDue() const {
  if (inFlight_.empty()) return std::nullopt;
  return inFlight_.front().arrives;
}

std::string LineDirection::TakeDue(Clock::time_point now) {
  std::string out;
  while (!inFlight_.empty() && inFlight_.front().arrives <= now) {
    if (!inFlight_.front().dropped) {
      out += inFlight_.front().byte;
      ++counts_.delivered;
    }
    inFlight_.pop_front();
  }
  return out;
}

}  // namespace qvtools
