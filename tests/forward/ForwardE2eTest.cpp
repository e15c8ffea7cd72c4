// The whole program forwarding to a real mosquitto: killed while records wait for the broker,
// then started again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include "MosquittoBroker.h"
#include "Subscriber.h"
#include "common/ErrorCodes.h"
#include "support/AppRun.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

std::string Numbered(const std::string& prefix, int count, std::string* joined) {
  std::string lines;
  for (int i = 1; i <= count; ++i) {
    char record[16];
    std::snprintf(record, sizeof record, "%s%04d", prefix.c_str(), i);
    lines += std::string(record) + "\n";
    *joined += record;
  }
  return lines;
}

// Killed (SIGKILL) while the broker had not acknowledged what the terminal sent: the Last Will
// marks the PC offline, and after the restart every record the terminal was answered "o" for
// arrives; the only duplicates are records that had no acknowledgement, with the same number
// and the same bytes each time.
TEST(ForwardE2e, KilledWithRecordsUnacknowledgedLosesNone) {
  MosquittoBroker broker;
  const std::string topic = "qve2e/" + std::to_string(::getpid());
  Subscriber sub(broker, topic + "/#", "e2e");
  AppConfig config;
  config.iniTail = "[Forwarding]\r\nBroker=" + broker.Url() + "\r\nTopic=" + topic + "\r\n";
  AppRun app(config);
  ASSERT_TRUE(app.AwaitStatus(ErrorMessage(err::kForwardConnected), 1, 15s));

  std::string expected;
  TempDir files;
  files.Write("a.txt", Numbered("A", 30, &expected));
  files.Write("b.txt", Numbered("B", 30, &expected));
  const TerminalResult first = app.Terminal({"--records", files.File("a.txt")});
  ASSERT_EQ(first.exit, 0) << first.err << first.out;
  ASSERT_EQ(sub.AwaitRecords(30, 15s).size(), 30u);

  // A broker that takes packets and answers none: the line goes on all the same.
  broker.Freeze();
  const TerminalResult second = app.Terminal({"--records", files.File("b.txt")});
  EXPECT_EQ(second.exit, 0) << second.err << second.out;
  app.Kill();
  broker.Thaw();
  EXPECT_TRUE(sub.AwaitMessage("/status", "\"online\":false", 15s));

  app.Restart();
  std::map<uint64_t, std::string> bySeq;
  std::vector<uint64_t> firstArrivals;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  size_t seen = 0;
  while (bySeq.size() < 60 && std::chrono::steady_clock::now() < deadline) {
    const auto got = sub.AwaitRecords(seen + 1, 1s);
    for (; seen < got.size(); ++seen) {
      const uint64_t seq = std::stoull(JsonMember(got[seen], "seq"));
      const auto [it, fresh] = bySeq.emplace(seq, got[seen]);
      if (fresh) {
        firstArrivals.push_back(seq);
      } else {
        EXPECT_EQ(it->second, got[seen]) << "a duplicate differs from its first copy";
      }
    }
  }
  ASSERT_EQ(bySeq.size(), 60u) << app.StatusLog();
  EXPECT_TRUE(std::is_sorted(firstArrivals.begin(), firstArrivals.end()));
  std::string arrived;
  for (const auto& [seq, payload] : bySeq) arrived += JsonMember(payload, "text");
  EXPECT_EQ(arrived, expected);
  EXPECT_EQ(app.DataFile(), expected);
}

}  // namespace
}  // namespace qv::test
