// Failure paths of the sender against a scripted receiver on a pseudo-terminal cable, through
// the real serial port. Time-outs are a few ticks, so no case waits long.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KermitWire.h"
#include "PtySender.h"
#include "common/ErrorCodes.h"
#include "common/Errors.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// What the scripted receiver answers to the n-th packet it sees (from 0); empty: silence.
using Script = std::function<std::string(const WirePacket& p, int n)>;

const std::string kInitAnswer = "p* @-#N1~";  // MAXL 80, no 8th-bit prefixing, repeat "~"

// The answers of a receiver that accepts everything.
std::string Accept(const WirePacket& p) {
  return MakePacket('Y', p.seq, p.type == 'S' ? kInitAnswer : "", 1);
}

class ScriptedReceiver {
 public:
  ScriptedReceiver(int fd, Script script) : fd_(fd), script_(std::move(script)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedReceiver() {
    stop_ = true;
    thread_.join();
  }
  std::vector<WirePacket> Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // The decoded data of every data packet, in order, once per sequence number.
  std::string Data() {
    std::string out;
    int last = -1;
    for (const auto& p : Seen()) {
      if (p.type == 'D' && p.seq != last) out += DecodeData(p.data, Prefixes{'#', 0, '~'});
      if (p.type == 'D') last = p.seq;
    }
    return out;
  }

 private:
  void Run() {
    std::string buffer;
    char chunk[4096];
    while (!stop_) {
      pollfd pfd{fd_, POLLIN, 0};
      if (poll(&pfd, 1, 10) <= 0) continue;
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) continue;
      buffer.append(chunk, n);
      size_t end;
      while ((end = buffer.find('\r')) != std::string::npos) {
        for (const WirePacket& p : ParsePackets(buffer.substr(0, end + 1), 1)) {
          int index;
          {
            std::lock_guard lock(mutex_);
            seen_.push_back(p);
            index = static_cast<int>(seen_.size()) - 1;
          }
          const std::string reply = script_(p, index);
          if (!reply.empty()) (void)!write(fd_, reply.data(), reply.size());
        }
        buffer.erase(0, end + 1);
      }
    }
  }

  int fd_;
  Script script_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<WirePacket> seen_;
  std::thread thread_;
};

class SenderFailure : public ::testing::Test, protected PtySender {
 protected:
  SenderFailure() {
    proto_.SetHandshakeWait(3);
    proto_.SetTransmitTimeout(20);
    proto_.SetHandshakeRetry(4);
    proto_.SetKermitTimeoutSecs(1);
    payload_ = std::string(1000, 'q') + "tail";
    out_.Write("alpha.txt", payload_);
    proto_.SetFileMask(out_.Path().string() + "/*.*");
  }

  int Run(Script script) {
    receiver_ = std::make_unique<ScriptedReceiver>(link_.FarFd(), std::move(script));
    proto_.StartSending();
    return Finish();
  }

  int Finish() {
    EXPECT_TRUE(ui_.RunUntil([this] { return finishes_ > 0; }, 20s));
    ui_.RunUntil([] { return false; }, 50ms);  // a second finish would show here
    EXPECT_EQ(finishes_, 1);
    return code_;
  }

  std::string Types() {
    std::string t;
    for (const auto& p : receiver_->Seen())
      t += std::string(1, p.type) + std::to_string(p.seq) + " ";
    return t + " status " + std::to_string(proto_.ProtocolStatus());
  }

  int Count(char type) {
    int n = 0;
    for (const auto& p : receiver_->Seen()) n += p.type == type ? 1 : 0;
    return n;
  }

  TempDir out_;
  std::unique_ptr<ScriptedReceiver> receiver_;
  std::string payload_;
};

TEST_F(SenderFailure, NaksAndLostRepliesAreRetriedToSuccess) {
  std::atomic<int> naks{0}, silences{0};
  const int code = Run([&](const WirePacket& p, int) -> std::string {
    if (p.type == 'D' && naks < 2) {
      ++naks;
      return MakePacket('N', p.seq, "", 1);
    }
    if (p.type == 'Z' && silences++ == 0) return "";  // a lost reply: the sender times out
    return Accept(p);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(receiver_->Data(), payload_);
  EXPECT_GE(Count('Z'), 2);
}

TEST_F(SenderFailure, WrongSequenceOnTheFileHeaderResendsIt) {
  std::atomic<int> wrong{0};
  const int code = Run([&](const WirePacket& p, int) -> std::string {
    if (p.type == 'F' && wrong++ == 0) return MakePacket('Y', (p.seq + 5) % 64, "", 1);
    return Accept(p);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Count('F'), 2);
  EXPECT_EQ(receiver_->Data(), payload_);
}

TEST_F(SenderFailure, ReceiverEndingsGiveTheirCodes) {
  struct Case {
    const char* name;
    char on;  // packet type that gets the special answer
    char replyType;
    const char* replyData;
    int code;
  };
  const std::vector<Case> cases = {
      {"error packet to the file header", 'F', 'E', "disk full", err::kProtocolAborted},
      {"error packet to data", 'D', 'E', "no space", err::kProtocolAborted},
      {"ack carrying X", 'D', 'Y', "X", err::kCancelRequested},
      {"ack carrying Z", 'D', 'Y', "Z", err::kCancelRequested},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    finishes_ = 0;
    const int code = Run([&](const WirePacket& p, int) -> std::string {
      if (p.type == c.on) return MakePacket(c.replyType, p.seq, c.replyData, 1);
      return Accept(p);
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(Count('B'), 0);
    receiver_.reset();
  }
}

TEST_F(SenderFailure, SilentReceiverEndsAfterTheRetries) {
  proto_.SetHandshakeRetry(10);
  proto_.SetHandshakeWait(2);
  const int code = Run([](const WirePacket&, int) { return std::string(); });
  EXPECT_EQ(code, err::kUnrecoverable);
  EXPECT_EQ(Count('S'), 6);  // each time-out is counted twice while waiting for the Send-Init reply
}

TEST_F(SenderFailure, CancelFromOurSideTellsTheReceiverToDiscard) {
  out_.Write("alpha.txt", std::string(50000, 'c'));
  std::atomic<bool> holding{false};
  receiver_ = std::make_unique<ScriptedReceiver>(link_.FarFd(), [&](const WirePacket& p, int) {
    if (p.type == 'D') {
      holding = true;  // no answer: the sender waits, and the test cancels
      return std::string();
    }
    return Accept(p);
  });
  proto_.SetHandshakeWait(200);
  proto_.SetTransmitTimeout(200);
  proto_.StartSending();
  ASSERT_TRUE(ui_.RunUntil([&] { return holding.load(); }, 10s));
  EXPECT_TRUE(proto_.InProgress());
  proto_.CancelTransfer();
  EXPECT_EQ(Finish(), err::kCancelRequested);
  EXPECT_FALSE(proto_.InProgress());
  ASSERT_TRUE(ui_.RunUntil([&] { return Count('Z') > 0; }, 2s));
  const WirePacket last = receiver_->Seen().back();
  EXPECT_EQ(last.type, 'Z');
  EXPECT_EQ(last.data, "D");
  proto_.CancelTransfer();  // nothing runs: no effect
}

TEST_F(SenderFailure, ClosingThePortCancelsTheTransfer) {
  std::atomic<bool> holding{false};
  receiver_ = std::make_unique<ScriptedReceiver>(link_.FarFd(), [&](const WirePacket& p, int) {
    if (p.type == 'D') {
      holding = true;
      return std::string();
    }
    return Accept(p);
  });
  proto_.SetHandshakeWait(200);
  proto_.StartSending();
  ASSERT_TRUE(ui_.RunUntil([&] { return holding.load(); }, 10s));
  port_.SetOpen(false);
  EXPECT_EQ(Finish(), err::kCancelRequested);
}

TEST_F(SenderFailure, ASecondStartWhileSendingIsRefused) {
  std::atomic<bool> holding{false};
  receiver_ = std::make_unique<ScriptedReceiver>(link_.FarFd(), [&](const WirePacket& p, int) {
    if (p.type == 'D' && !holding) {
      holding = true;
      return std::string();
    }
    return Accept(p);
  });
  proto_.StartSending();
  ASSERT_TRUE(ui_.RunUntil([&] { return holding.load(); }, 10s)) << Types();
  try {
    proto_.StartSending();
    ADD_FAILURE() << "a second start was accepted";
  } catch (const ECommException& e) {
    EXPECT_EQ(e.ErrorCode(), err::kTransferInProgress);
  }
  // The engine reads the mask on its own thread: it cannot be changed under it either.
  const std::string mask = proto_.FileMask();
  try {
    proto_.SetFileMask("/elsewhere/*.*");
    ADD_FAILURE() << "the mask was changed while sending";
  } catch (const ECommException& e) {
    EXPECT_EQ(e.ErrorCode(), err::kTransferInProgress);
  }
  EXPECT_EQ(proto_.FileMask(), mask);
  EXPECT_EQ(Finish(), 0);  // the running transfer goes on after its time-out and completes
  EXPECT_EQ(receiver_->Data(), payload_);
}

// With a full window of 27 slots, a first file that uses all of them and then one-byte files,
// the sequence numbers come round to those of the first file's packets. A receiver that takes
// each small file's data packet by asking for the next number must never be sent a packet of
// the first file under a sequence number of a later one.
TEST_F(SenderFailure, AWindowSlotNeverSendsAPacketOfAnEarlierFile) {
  proto_.SetKermitMaxWindows(27);
  std::string first;
  for (int i = 0; i < 2310; ++i) first += static_cast<char>('a' + i % 26);  // no runs to pack
  out_.Write("alpha.txt", first);
  for (int n = 1; n <= 16; ++n) out_.Write("small" + std::to_string(100 + n) + ".txt", "x");
  std::atomic<bool> firstFileDone{false};
  const int code = Run([&](const WirePacket& p, int) -> std::string {
    if (p.type == 'S') return MakePacket('Y', p.seq, std::string(kInitAnswer) + "$;", 1);
    if (p.type == 'Z') firstFileDone = true;
    if (p.type == 'D' && firstFileDone) return MakePacket('N', (p.seq + 1) % 64, "", 1);
    return Accept(p);
  });
  EXPECT_EQ(code, 0);
  int smallFiles = 0;
  bool afterFirst = false;
  for (const WirePacket& p : receiver_->Seen()) {
    if (p.type == 'Z') afterFirst = true;
    if (p.type != 'D' || !afterFirst) continue;
    ++smallFiles;
    EXPECT_EQ(DecodeData(p.data, Prefixes{'#', 0, '~'}), "x") << "packet " << p.seq;
  }
  EXPECT_GE(smallFiles, 16);
}

// The status window's last figures for each file show it whole: a file that went out between
// two status ticks must not stay at the part the previous tick saw.
TEST_F(SenderFailure, EachFilesLastFiguresShowItWhole) {
  out_.Write("beta.txt", std::string(3000, 'b'));
  std::map<std::string, std::pair<int64_t, int64_t>> lastShown;  // name: transferred, size
  proto_.OnProtocolStatus = [&](TransferProtocol& p, uint16_t options) {
    if (options == 0 && !p.FileName().empty()) {
      lastShown[std::filesystem::path(p.FileName()).filename().string()] = {p.BytesTransferred(),
                                                                            p.FileLength()};
    }
  };
  EXPECT_EQ(Run([](const WirePacket& p, int) { return Accept(p); }), 0);
  ASSERT_EQ(lastShown.size(), 2u);
  for (const auto& [name, figures] : lastShown) {
    EXPECT_EQ(figures.first, figures.second) << name;
    EXPECT_GT(figures.second, 0) << name;
  }
}

// KermitMaxLen takes 0..4, shorter than one encoded byte: the data still fits the window
// slots, the status figures (divided by the block length) can be read, and the file arrives.
TEST_F(SenderFailure, MaxLenShorterThanAnEncodedByteStillSendsTheFile) {
  for (uint32_t maxLen : {0u, 1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("KermitMaxLen " + std::to_string(maxLen));
    finishes_ = 0;
    proto_.SetKermitMaxLen(maxLen);
    proto_.SetKermitMaxWindows(4);
    int64_t shown = 0;
    proto_.OnProtocolStatus = [&](TransferProtocol& p, uint16_t) {
      shown = std::max(shown, p.BytesTransferred());
    };
    const int code = Run([](const WirePacket& p, int) {
      if (p.type == 'S') return MakePacket('Y', p.seq, std::string(kInitAnswer) + "$$", 1);
      return Accept(p);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(receiver_->Data(), payload_);
    EXPECT_GE(proto_.BlockLength(), 1);
    EXPECT_GT(shown, 0);
    receiver_.reset();
  }
}

// A file changed by another program while it is sent: it goes out at the size it had when it
// was opened, which the receiver was told; one cut shorter than that fails and is discarded
// at the receiver instead of arriving short as if whole.
TEST_F(SenderFailure, AFileChangedWhileSentGoesOutAtItsSizeAtOpenOrFails) {
  struct Case {
    const char* name;
    size_t sizeAtOpen;
    size_t sizeAfterFirstPacket;
    int code;
  };
  const Case cases[] = {
      {"grows", 1500, 21500, 0},
      {"shrinks", 40000, 10000, err::kReadBeyondEof},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    finishes_ = 0;
    std::string bytes;
    for (size_t i = 0; i < c.sizeAtOpen; ++i) bytes += static_cast<char>('a' + i % 26);
    out_.Write("alpha.txt", bytes);
    std::atomic<bool> changed{false};
    const int code = Run([&](const WirePacket& p, int) {
      // Appended or cut in one step, as the other program would, never rewritten.
      if (p.type == 'D' && !changed.exchange(true)) {
        if (c.sizeAfterFirstPacket > c.sizeAtOpen) {
          std::ofstream(out_.File("alpha.txt"), std::ios::binary | std::ios::app)
              << std::string(c.sizeAfterFirstPacket - c.sizeAtOpen, 'Z');
        } else {
          std::filesystem::resize_file(out_.File("alpha.txt"), c.sizeAfterFirstPacket);
        }
      }
      return Accept(p);
    });
    EXPECT_EQ(code, c.code);
    if (c.code == 0) {
      EXPECT_EQ(receiver_->Data(), bytes);
    } else {
      const WirePacket last = receiver_->Seen().back();
      EXPECT_EQ(last.type, 'Z');
      EXPECT_EQ(last.data, "D");
    }
    receiver_.reset();
  }
}

// The UI thread is blocked (a wait or a message box) for longer than a sent note may wait.
TEST_F(SenderFailure, ABusyUiThreadNeverEndsWithFilesUnsent) {
  out_.Write("beta.txt", "second");
  out_.Write("gamma.txt", "third");
  struct Case {
    const char* name;
    bool nextFileEvent;
    int code;
    int headers;
  };
  for (const Case c : {Case{"names from the mask", false, 0, 3},
                       Case{"names from the event", true, err::kFatalTimeout, 1}}) {
    SCOPED_TRACE(c.name);
    finishes_ = 0;
    std::vector<std::string> names = {out_.File("alpha.txt"), out_.File("beta.txt"),
                                      out_.File("gamma.txt")};
    if (c.nextFileEvent) {
      proto_.OnProtocolNextFile = [&](TransferProtocol&, std::string& name) {
        name = names.empty() ? "" : names.front();
        if (!names.empty()) names.erase(names.begin());
      };
    }
    std::atomic<bool> firstFileDone{false};
    receiver_ = std::make_unique<ScriptedReceiver>(link_.FarFd(), [&](const WirePacket& p, int) {
      if (p.type == 'Z') firstFileDone = true;
      return Accept(p);
    });
    proto_.StartSending();
    ASSERT_TRUE(ui_.RunUntil([&] { return firstFileDone.load(); }, 10s))
        << receiver_->Seen().size() << " finishes " << finishes_ << " code " << code_;
    // The UI thread does not answer meanwhile: long enough for the finished file's status note
    // and then the next-file note to run out their second each. This pause is the busy thread
    // under test, not a wait for the sender: with names from the event, the sender has nothing
    // to send until the UI thread runs again.
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(Finish(), c.code);
    EXPECT_EQ(Count('F'), c.headers);
    receiver_.reset();
    proto_.OnProtocolNextFile = nullptr;
  }
}

}  // namespace
}  // namespace qv::test
