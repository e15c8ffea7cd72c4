#include "link/port/ReceiveQueue.h"

#include <algorithm>

namespace qv {

size_t ReceiveQueue::Room(Consumer leader) const { return kCapacity - Waiting(leader); }

void ReceiveQueue::Append(const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) ring_[(written_ + i) % kCapacity] = data[i];
  written_ += length;
  for (auto& reader : readers_) {
    if (written_ - reader.position > kCapacity) {
      const uint64_t oldest = written_ - kCapacity;
      reader.lost += oldest - reader.position;
      reader.position = oldest;
    }
  }
}

size_t ReceiveQueue::Waiting(Consumer c) const {
  return static_cast<size_t>(written_ - Of(c).position);
}

bool ReceiveQueue::Take(Consumer c, uint8_t& out) {
  Reader& reader = Of(c);
  if (reader.position == written_) return false;
  out = ring_[reader.position % kCapacity];
  ++reader.position;
  return true;
}

size_t ReceiveQueue::TakeRun(Consumer c, uint8_t* out, size_t max, std::span<const uint8_t> ends) {
  Reader& reader = Of(c);
  const size_t wanted = std::min(max, Waiting(c));
  size_t taken = 0;
  while (taken < wanted) {
    const uint8_t byte = ring_[reader.position % kCapacity];
    out[taken++] = byte;
    ++reader.position;
    if (std::find(ends.begin(), ends.end(), byte) != ends.end()) break;
  }
  return taken;
}

void ReceiveQueue::Discard(Consumer c) { Of(c).position = written_; }

uint64_t ReceiveQueue::Lost(Consumer c) const { return Of(c).lost; }

}  // namespace qv
