#pragma once
// One queue of received characters read by several consumers, each at its own position, so
// every consumer sees every character.
//
//   Room(leader)            characters that can be appended before `leader` would lose one
//   Append(data, n)         stores n characters; a consumer more than Capacity() behind loses
//                           its oldest unread ones (counted in Lost)
//   Waiting(c)              characters that wait for consumer c
//   Take(c, out)            the next character for c; false when none waits
//   TakeRun(c, out, max, ends)
//                           copies the characters for c into out, at most max, stopping after
//                           the first one found in ends; returns how many it took
//   Discard(c)              drops everything that waits for c
//   Lost(c)                 characters c never saw because it lagged too far behind
//
// Positions are counts since the queue was created, so they never wrap in practice.
// Thread: none of its own; the dispatcher guards it with its lock.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qv {

enum class Consumer : uint8_t { Ui, Engine };

class ReceiveQueue {
 public:
  static constexpr size_t Capacity() { return kCapacity; }

  size_t Room(Consumer leader) const;
  void Append(const uint8_t* data, size_t length);
  size_t Waiting(Consumer c) const;
  bool Take(Consumer c, uint8_t& out);
  size_t TakeRun(Consumer c, uint8_t* out, size_t max, std::span<const uint8_t> ends);
  void Discard(Consumer c);
  uint64_t Lost(Consumer c) const;

 private:
  static constexpr size_t kCapacity = 4096;
  struct Reader {
    uint64_t position = 0;
    uint64_t lost = 0;
  };
  Reader& Of(Consumer c) { return readers_[static_cast<size_t>(c)]; }
  const Reader& Of(Consumer c) const { return readers_[static_cast<size_t>(c)]; }

  std::array<uint8_t, kCapacity> ring_{};
  uint64_t written_ = 0;
  std::array<Reader, 2> readers_{};
};

}  // namespace qv
