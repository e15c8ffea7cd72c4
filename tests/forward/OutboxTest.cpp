#include "forward/Outbox.h"

#include <gtest/gtest.h>

#include <set>

#include "support/TempDir.h"

namespace qv::forward {
namespace {

class OutboxFixture : public ::testing::Test {
 protected:
  std::unique_ptr<Outbox> Open(int64_t limit = 1000) {
    std::unique_ptr<Outbox> outbox;
    EXPECT_EQ(Outbox::Open(path_, limit, outbox), 0);
    return outbox;
  }
  static uint64_t Add(Outbox& outbox, const std::string& text) {
    const Outbox::AddResult r =
        outbox.Add([&](uint64_t seq) { return text + "#" + std::to_string(seq); });
    EXPECT_EQ(r.added, Outbox::Added::kKept);
    return r.seq;
  }
  static std::vector<std::string> Texts(const Outbox& outbox) {
    std::vector<std::string> texts;
    for (const OutboxMessage& m : outbox.Waiting(0, 1000)) texts.push_back(m.text);
    return texts;
  }

  test::TempDir dir_;
  std::string path_ = dir_.File("q.outbox");
};

// What was added and not acknowledged is there after a restart, in order, with its own
// number, and the numbers go on from there.
TEST_F(OutboxFixture, KeepsUnacknowledgedMessagesAcrossARestart) {
  uint64_t first = 0, second = 0, third = 0;
  {
    auto outbox = Open();
    first = Add(*outbox, "a");
    second = Add(*outbox, "b");
    third = Add(*outbox, "c");
    EXPECT_EQ(second, first + 1);
    outbox->Acknowledge(first);
  }
  auto outbox = Open();
  EXPECT_EQ(Texts(*outbox), (std::vector<std::string>{"b#" + std::to_string(second),
                                                      "c#" + std::to_string(third)}));
  EXPECT_EQ(Add(*outbox, "d"), third + 1);
}

// An acknowledgement out of turn is not lost, and one in the middle does not mark the older
// ones done.
TEST_F(OutboxFixture, AcknowledgementsOutOfTurn) {
  auto outbox = Open();
  const uint64_t a = Add(*outbox, "a");
  const uint64_t b = Add(*outbox, "b");
  const uint64_t c = Add(*outbox, "c");
  outbox->Acknowledge(b);
  EXPECT_EQ(outbox->Unsent(), 3u);
  EXPECT_EQ(Texts(*outbox).size(), 2u);  // b is not handed out again
  outbox->Acknowledge(a);
  EXPECT_EQ(outbox->Unsent(), 1u);
  outbox.reset();
  outbox = Open();
  ASSERT_EQ(outbox->Waiting(0, 10).size(), 1u);
  EXPECT_EQ(outbox->Waiting(0, 10)[0].seq, c);
  EXPECT_EQ(outbox->Waiting(c + 1, 10).size(), 0u);
}

// A crash in the middle of an append leaves a torn line: it is dropped, and the next message
// starts a line of its own.
TEST_F(OutboxFixture, ATornLastLineIsCutOff) {
  uint64_t a = 0;
  {
    auto outbox = Open();
    a = Add(*outbox, "a");
  }
  test::WriteFileBytes(path_, test::ReadFileBytes(path_) + "R 99999999999999 {\"half");
  auto outbox = Open();
  const uint64_t b = Add(*outbox, "b");
  EXPECT_EQ(b, a + 1);
  outbox.reset();
  outbox = Open();
  EXPECT_EQ(Texts(*outbox),
            (std::vector<std::string>{"a#" + std::to_string(a), "b#" + std::to_string(b)}));
}

// Full: the oldest are kept, the new one is refused and nothing is written for it.
TEST_F(OutboxFixture, FullKeepsTheOldest) {
  auto outbox = Open(2);
  const uint64_t a = Add(*outbox, "a");
  Add(*outbox, "b");
  EXPECT_EQ(outbox->Add([](uint64_t) { return std::string("c"); }).added, Outbox::Added::kFull);
  outbox->Acknowledge(a);
  EXPECT_NE(Add(*outbox, "d"), 0u);
}

// Many messages acknowledged make the file rewrite itself small; no number repeats after it,
// however often the program restarts, also when everything was acknowledged.
TEST_F(OutboxFixture, CompactionKeepsNumbersUniqueAndTheFileSmall) {
  std::set<uint64_t> seen;
  const std::string big(8000, 'x');
  for (int run = 0; run < 3; ++run) {
    auto outbox = Open();
    for (int i = 0; i < 140; ++i) {
      const uint64_t seq = Add(*outbox, big);
      EXPECT_TRUE(seen.insert(seq).second) << seq;
      outbox->Acknowledge(seq);
    }
  }
  EXPECT_LT(test::ReadFileBytes(path_).size(), 1u << 21);
  auto outbox = Open();
  EXPECT_EQ(outbox->Unsent(), 0u);
  EXPECT_GT(Add(*outbox, "next"), *seen.rbegin());
}

}  // namespace
}  // namespace qv::forward
