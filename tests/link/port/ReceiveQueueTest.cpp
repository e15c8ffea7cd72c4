// Runs of characters taken in one go must give each consumer exactly what one-at-a-time takes
// would: the same bytes, in order, ending where asked, across the ring's wrap.
#include "link/port/ReceiveQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace qv {
namespace {

constexpr std::array<uint8_t, 2> kEnds{3, 4};

void Append(ReceiveQueue& queue, const std::string& bytes) {
  queue.Append(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string TakeRun(ReceiveQueue& queue, Consumer c, size_t max) {
  std::string out(max, '\0');
  out.resize(queue.TakeRun(c, reinterpret_cast<uint8_t*>(out.data()), max, kEnds));
  return out;
}

TEST(ReceiveQueue, ARunEndsAfterTheFirstEndCharacterOrAtItsLimit) {
  const struct {
    const char* name;
    std::string waiting;
    size_t max;
    std::string run;
  } cases[] = {
      {"up to and with the first end",
       "ab\x03"
       "cd\x04",
       100, "ab\x03"},
      {"an end first is a run of one",
       "\x04"
       "ab",
       100, "\x04"},
      {"no end: all that waits", "abcdef", 100, "abcdef"},
      {"the limit comes first", "abcdef\x03", 4, "abcd"},
      {"nothing waits", "", 100, ""},
  };
  for (const auto& c : cases) {
    ReceiveQueue queue;
    Append(queue, c.waiting);
    EXPECT_EQ(TakeRun(queue, Consumer::Ui, c.max), c.run) << c.name;
    EXPECT_EQ(queue.Waiting(Consumer::Ui), c.waiting.size() - c.run.size()) << c.name;
    EXPECT_EQ(queue.Waiting(Consumer::Engine), c.waiting.size()) << c.name;
  }
}

TEST(ReceiveQueue, RunsAcrossTheWrapOfTheRingKeepEveryByteInOrder) {
  ReceiveQueue queue;
  std::string sent, got;
  for (int round = 0; round < 5; ++round) {
    std::string chunk(ReceiveQueue::Capacity() - 100, '\0');
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((round * 7 + i) % 251);
    Append(queue, chunk);
    sent += chunk;
    while (queue.Waiting(Consumer::Ui) > 0) got += TakeRun(queue, Consumer::Ui, 1000);
    queue.Discard(Consumer::Engine);
  }
  EXPECT_TRUE(got == sent);
  EXPECT_EQ(queue.Lost(Consumer::Ui), 0u);
}

}  // namespace
}  // namespace qv
