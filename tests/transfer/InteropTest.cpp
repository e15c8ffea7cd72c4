// Our sender against real Kermit receivers (G-Kermit and C-Kermit) over a pseudo-terminal
// cable, through the real serial port: every file must arrive byte for byte with code 0.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "PtySender.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

struct Options {
  uint32_t maxLen = 80;
  uint32_t windows = 0;
  BlockCheckKind check = BlockCheckKind::bcmChecksum;
  bool sevenBitLine = false;
};

struct Files {
  std::vector<std::pair<std::string, std::string>> items;
};

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

std::string TextBytes(size_t n) {
  static const char* words[] = {"Quorvane ", "lotto ", "42 ", "articolo\r\n", "qta=7;", "#~&\t"};
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += words[(i * 7 + i / 3) % 6];
  s.resize(n);
  return s;
}

class SendRun : PtySender {
 public:
  explicit SendRun(const Options& o) : PtySender(o.sevenBitLine) {
    proto_.SetKermitMaxLen(o.maxLen);
    proto_.SetKermitMaxWindows(o.windows);
    proto_.SetBlockCheckMethod(o.check);
    proto_.SetTransmitTimeout(36);  // two seconds: a stalled output shows, but never for long
  }

  void SetHandshake(uint32_t ticks) {
    proto_.SetHandshakeWait(ticks);
    proto_.SetTransmitTimeout(ticks);
  }

  void Add(const std::string& name, const std::string& bytes) {
    out_.Write(name, bytes);
    files_.emplace_back(name, bytes);
  }

  // Sends every file to the peer started with `argv`; the finish code.
  int Send(std::vector<std::string> argv) {
    for (auto& a : argv) {
      if (const size_t at = a.find("@LINE@"); at != std::string::npos)
        a.replace(at, 6, link_.FarPath());
    }
    const bool ownLine = argv[0] == "gkermit";
    PeerProcess peer(argv, ownLine ? link_.FarFd() : -1, rx_.Path().string());
    EXPECT_TRUE(peer.AwaitReadingLine(10000)) << argv[0] << " did not come to read its line";
    proto_.SetFileMask(out_.Path().string() + "/*.*");
    const auto start = std::chrono::steady_clock::now();
    proto_.StartSending();
    EXPECT_TRUE(ui_.RunUntil([this] { return finishes_ > 0; }, 120s)) << "transfer did not finish";
    // Each transfer's duration goes into the test report (--gtest_output=xml), where a stall
    // shows as a transfer that took as long as the 2 s transmit time-out or more.
    static int transfers = 0;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    ::testing::Test::RecordProperty("transfer" + std::to_string(++transfers) + "_ms",
                                    std::to_string(took.count()));
    peerStatus_ = peer.Wait(10000);
    return code_;
  }

  void ExpectAllArrived() const {
    EXPECT_EQ(peerStatus_, 0);
    for (const auto& [name, bytes] : files_) {
      const std::string got = ReadFileBytes(rx_.Path() / name);
      EXPECT_EQ(got.size(), bytes.size()) << name;
      EXPECT_TRUE(got == bytes) << name << " differs";
    }
  }

 private:
  TempDir out_, rx_;
  std::vector<std::pair<std::string, std::string>> files_;
  int peerStatus_ = -2;
};

const std::vector<std::string> kGkermit = {"gkermit", "-r", "-i", "-q"};

std::vector<std::string> CKermit(int window, int packetLength) {
  return {"kermit", "-Y", "-B", "-C",
          "set line @LINE@, set carrier-watch off, set flow none, set file type binary, "
          "set window " +
              std::to_string(window) + ", set receive packet-length " +
              std::to_string(packetLength) + ", receive, exit"};
}

void AddEdgeFiles(SendRun& run) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  run.Add("empty.dat", "");
  run.Add("one.dat", "x");
  run.Add("all256.bin", all + all);
  run.Add("runs.bin", std::string(5, 'a') + std::string(94, '\0') + std::string(100, '#') +
                          std::string(300, '\xff') + std::string(4, '~') + std::string(777, '~'));
}

TEST(KermitInterop, GkermitTextAndSeveralFiles) {
  SendRun run({});
  run.Add("alpha.txt", TextBytes(5000));
  run.Add("beta.txt", TextBytes(123));
  run.Add("gamma.csv", TextBytes(2048));
  EXPECT_EQ(run.Send(kGkermit), 0);
  run.ExpectAllArrived();
}

TEST(KermitInterop, GkermitEdgeFiles) {
  SendRun run({});
  AddEdgeFiles(run);
  EXPECT_EQ(run.Send(kGkermit), 0);
  run.ExpectAllArrived();
}

TEST(KermitInterop, GkermitCheckTypesAndLongPackets) {
  struct Case {
    const char* name;
    Options options;
  };
  for (const Case& c : {Case{"check 2", {80, 0, BlockCheckKind::bcmChecksum2}},
                        Case{"check 3", {80, 0, BlockCheckKind::bcmCrcK}},
                        Case{"long packets", {1024, 0, BlockCheckKind::bcmChecksum}},
                        Case{"long packets, check 3", {1024, 0, BlockCheckKind::bcmCrcK}}}) {
    SCOPED_TRACE(c.name);
    SendRun run(c.options);
    AddEdgeFiles(run);
    run.Add("random.bin", RandomBytes(40000, 3));
    EXPECT_EQ(run.Send(kGkermit), 0);
    run.ExpectAllArrived();
  }
}

TEST(KermitInterop, GkermitOneMegabyteRandom) {
  SendRun run({1024});
  run.Add("big.bin", RandomBytes(1 << 20, 11));
  EXPECT_EQ(run.Send(kGkermit), 0);
  run.ExpectAllArrived();
}

TEST(KermitInterop, GkermitWithParityGetsEighthBitPrefixing) {
  SendRun run({80, 0, BlockCheckKind::bcmChecksum, true});
  AddEdgeFiles(run);
  run.Add("random.bin", RandomBytes(5000, 5));
  EXPECT_EQ(run.Send({"gkermit", "-r", "-i", "-q", "-p", "e"}), 0);
  run.ExpectAllArrived();
}

TEST(KermitInterop, CKermitDefaultsAndSlidingWindows) {
  struct Case {
    const char* name;
    Options options;
    int window, packetLength;
  };
  for (const Case& c :
       {Case{"stop and wait", {}, 1, 90},

        Case{"27 slots, long packets", {1024, 27, BlockCheckKind::bcmCrcK}, 27, 1024},
        Case{"8 slots, short packets", {90, 8}, 8, 90}}) {
    SCOPED_TRACE(c.name);
    SendRun run(c.options);
    AddEdgeFiles(run);
    run.Add("text.txt", TextBytes(30000));
    run.Add("random.bin", RandomBytes(200000, 9));
    EXPECT_EQ(run.Send(CKermit(c.window, c.packetLength)), 0);
    run.ExpectAllArrived();
  }
}

}  // namespace
}  // namespace qv::test
