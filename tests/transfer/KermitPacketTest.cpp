#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "EngineFixture.h"
#include "KermitWire.h"
#include "common/ErrorCodes.h"
#include "transfer/KermitPacket.h"
#include "transfer/KermitSender.h"
#include "transfer/KermitWindow.h"

namespace qv::test {
namespace {

std::string Encode(const KermitPart& k, std::string_view bytes) {
  std::string out;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t at = 0; at < bytes.size();) {
    uint8_t buf[5];
    int32_t written = 0;
    at += EncodeByte(k, b + at, static_cast<int32_t>(bytes.size() - at), buf, written);
    out.append(reinterpret_cast<char*>(buf), written);
  }
  return out;
}

TEST(KermitChecks, CrcAndChecksumReferenceValues) {
  uint32_t crc = 0;
  for (char c : std::string("123456789")) crc = CrcKermit(crc, static_cast<uint8_t>(c));
  EXPECT_EQ(crc, 0x2189u);
  EXPECT_EQ(Check1(294), ToChar(38));
  EXPECT_EQ(Check1(294), 'F');
}

struct EncodeCase {
  const char* name;
  bool repeat;
  uint8_t hibit;  // 0: off
  std::string in;
  std::string out;
};

TEST(KermitEncode, ByteExamples) {
  const std::vector<EncodeCase> cases = {
      {"carriage return", false, 0, "\r", "#M"},
      {"control prefix", false, 0, "#", "##"},
      {"repeat prefix with repeat on", true, 0, "~", "#~"},
      {"repeat prefix with repeat off", false, 0, "~", "~"},
      {"DEL", false, 0, "\x7f", "#?"},
      {"high bytes without 8th-bit prefixing", false, 0, "\x80\x9f\xff", "\x80\x9f\xff"},
      {"high control prefix", false, 0, "\xa3", "#\xa3"},
      {"four equal bytes", true, 0, "aaaa", "aaaa"},
      {"five equal bytes", true, 0, "bbbbb", "~%b"},
      {"run of 94", true, 0, std::string(94, 'c'), "~~c"},
      {"run of 100", true, 0, std::string(100, 'd'), "~~d~&d"},
      {"run of control bytes", true, 0, std::string(6, '\0'), "~&#@"},
      {"193 with prefix &", false, '&', "\xc1", "&A"},
      {"141 with prefix &", false, '&', "\x8d", "&#M"},
      {"the 8th-bit prefix itself", false, '&', "&", "#&"},
      {"166 with prefix &", false, '&', "\xa6", "&#&"},
  };
  for (const auto& c : cases) {
    KermitEngine e;
    e.r->Kermit.RepeatPrefixOn = c.repeat;
    e.r->Kermit.HibitPrefixOn = c.hibit != 0;
    if (c.hibit != 0) e.r->Kermit.OwnParams.HibitPrefix = c.hibit;
    EXPECT_EQ(Encode(e.r->Kermit, c.in), c.out) << c.name;
  }
}

// Sends one packet of `dataLen` characters and returns what went out.
std::string PacketWithData(KermitEngine& e, int dataLen, uint8_t checkType) {
  e.r->Kermit.ParamsExchanged = true;
  e.r->Kermit.AgreedCheckType = checkType;
  e.r->Kermit.TxDataLen = dataLen;
  for (int i = 0; i < dataLen; ++i) e.r->DataBlock[i] = static_cast<uint8_t>('A' + i % 26);
  e.r->BlockNum = 5;
  e.port.sent.clear();
  SendPacket(*e.r, 'D');
  return e.port.sent;
}

TEST(KermitPacketLayout, NormalAndExtendedHeaders) {
  struct Case {
    int n;
    bool extended;
    char lenx1, lenx2;
  };
  for (uint8_t ct : {'1', '2', '3'}) {
    const int checkLen = ct - '0';
    for (const Case c : {Case{94, false, 0, 0}, Case{95, true, ToChar(0), ToChar(93)},
                         Case{100, true, ToChar(1), ToChar(3)}, Case{2 + checkLen, false, 0, 0},
                         Case{2 + 1024 + checkLen, true, 0, 0}}) {
      KermitEngine e;
      const int dataLen = c.n - 2 - checkLen;
      const std::string wire = PacketWithData(e, dataLen, ct);
      SCOPED_TRACE("check " + std::string(1, ct) + " n " + std::to_string(c.n));
      ASSERT_EQ(wire[0], '\x01');
      EXPECT_EQ(wire[2], ToChar(5));
      EXPECT_EQ(wire[3], 'D');
      EXPECT_EQ(wire.back(), '\r');
      if (c.extended) {
        EXPECT_EQ(wire[1], ' ');
        if (c.lenx1 != 0) {
          EXPECT_EQ(wire[4], c.lenx1);
          EXPECT_EQ(wire[5], c.lenx2);
        }
        EXPECT_EQ(wire.size(), size_t(1 + 6 + dataLen + checkLen + 1));
      } else {
        EXPECT_EQ(wire[1], ToChar(c.n));
        EXPECT_EQ(wire.size(), size_t(1 + 3 + dataLen + checkLen + 1));
      }
      const auto packets = ParsePackets(wire, checkLen);
      ASSERT_EQ(packets.size(), 1u);
      EXPECT_TRUE(packets[0].checkOk);
      EXPECT_EQ(packets[0].extended, c.extended);
      EXPECT_EQ(packets[0].data.size(), size_t(dataLen));
    }
  }
}

TEST(KermitPacketLayout, PadsBeforeTheMarkAreOutsideTheCheck) {
  KermitEngine e;
  e.r->Kermit.OwnParams.PadCount = 3;
  e.r->Kermit.OwnParams.PadChar = 0;
  const std::string wire = PacketWithData(e, 4, '1');
  EXPECT_EQ(wire.substr(0, 4), std::string("\0\0\0\x01", 4));
  EXPECT_TRUE(ParsePackets(wire, 1).at(0).checkOk);
}

TEST(KermitPacketLayout, BeforeTheExchangeEveryPacketUsesTypeOne) {
  KermitEngine e;
  e.r->Kermit.AgreedCheckType = '3';
  e.r->Kermit.TxDataLen = 0;
  SendPacket(*e.r, 'Y');
  EXPECT_EQ(e.port.sent.size(), 6u);  // mark, LEN, SEQ, TYPE, one check, terminator
  EXPECT_EQ(e.port.sent[1], ToChar(3));
}

// Packets written by the engine, fed back through its own collectors.
struct Collected {
  std::vector<int> statuses;
  int result = 0;  // the last status that ended a packet (ready or bad check)
  std::string data;
};

Collected FeedCollector(KermitEngine& e, std::string_view wire, size_t chunk) {
  Collected out;
  auto& k = e.r->Kermit;
  bool inData = false;
  for (size_t at = 0; at < wire.size(); at += chunk) {
    e.port.Inject(wire.substr(at, chunk));
    DrainPort(*e.r);
    while (HasUnread(*e.r)) {
      if (!inData) {
        CollectHeader(*e.r);
        out.statuses.push_back(e.r->ProtocolStatus);
        if (e.r->ProtocolStatus == status::kBadCheck) out.result = status::kBadCheck;
        if (e.r->ProtocolStatus != status::kKermitHeaderReady) continue;
        k.HeaderState = 0;
        StartData(*e.r);
        inData = true;
      }
      CollectData(*e.r);
      out.statuses.push_back(e.r->ProtocolStatus);
      if (e.r->ProtocolStatus != status::kKermitDataPending) {
        out.result = e.r->ProtocolStatus;
        out.data.assign(reinterpret_cast<char*>(e.r->DataBlock.data()), k.RxDataCount);
        inData = false;
      }
    }
  }
  return out;
}

TEST(KermitCollector, OneCharAtATimeAndInBurstsGiveTheSamePacket) {
  for (uint8_t ct : {'1', '2', '3'}) {
    for (int dataLen : {0, 10, 92, 500}) {
      KermitEngine sender;
      const std::string wire = "junk" + PacketWithData(sender, dataLen, ct);
      const std::string expected(reinterpret_cast<char*>(sender.r->DataBlock.data()), dataLen);
      for (size_t chunk : {size_t{1}, size_t{7}, wire.size()}) {
        KermitEngine rx;
        rx.r->Kermit.ParamsExchanged = true;
        rx.r->Kermit.AgreedCheckType = ct;
        const Collected got = FeedCollector(rx, wire, chunk);
        SCOPED_TRACE(std::to_string(dataLen) + " chunk " + std::to_string(chunk));
        EXPECT_EQ(got.result, status::kKermitPacketReady);
        EXPECT_EQ(got.data, expected);
        EXPECT_EQ(rx.r->Kermit.RxType, 'D');
        EXPECT_EQ(rx.r->Kermit.RxSeq, 5);
      }
    }
  }
}

TEST(KermitCollector, FaultyPacketsReportBadCheck) {
  struct Case {
    const char* name;
    std::string wire;
    int status;
  };
  const std::string good = MakePacket('Y', 3, "", 1);
  std::string corrupted = MakePacket('Y', 3, "abc", 1);
  corrupted[5] = 'x';
  // Extended header declaring 2000 data characters: cut to 1024, the check then fails.
  std::string oversized = "\x01 #D";
  oversized += static_cast<char>(ToChar(2000 / 95));
  oversized += static_cast<char>(ToChar(2000 % 95));
  const uint32_t hsum = ' ' + '#' + 'D' + uint8_t(oversized[4]) + uint8_t(oversized[5]);
  oversized += static_cast<char>(Check1(hsum));
  oversized += std::string(1030, 'x');
  std::string badHcheck = oversized.substr(0, 6) + "!" + "xx";
  const std::vector<Case> cases = {
      {"good", good, status::kKermitPacketReady},
      {"corrupted data", corrupted, status::kBadCheck},
      {"a mark inside the header restarts it",
       "\x01"
       "5" +
           good,
       status::kKermitPacketReady},
      {"oversized length", oversized, status::kBadCheck},
      {"bad extended header check", badHcheck, status::kBadCheck},
  };
  for (const auto& c : cases) {
    KermitEngine rx;
    const Collected got = FeedCollector(rx, c.wire, c.wire.size());
    EXPECT_EQ(got.result, c.status) << c.name;
  }
}

TEST(KermitCollector, MarkInsideDataIsStoredAsData) {
  KermitEngine rx;
  const Collected got = FeedCollector(rx, MakePacket('Y', 0, "a\x01z", 1), 1);
  EXPECT_EQ(got.result, status::kKermitPacketReady);
  EXPECT_EQ(got.data, std::string("a\x01z"));
}

TEST(KermitInput, DrainNeverOverrunsTheBufferAndLeavesTheRestInThePort) {
  KermitEngine e;
  e.port.Inject(std::string(5000, 'x'));
  DrainPort(*e.r);
  EXPECT_EQ(e.r->Kermit.InWritePos, kKermitInBufSize);
  EXPECT_EQ(e.port.input.size(), 5000u - kKermitInBufSize);
  // Reading on draws the rest from the port.
  int taken = 0;
  while (HasUnread(*e.r)) {
    CollectHeader(*e.r);
    taken = 1;
  }
  EXPECT_EQ(taken, 1);
  EXPECT_TRUE(e.port.input.empty());
  FlushInput(*e.r);
  EXPECT_FALSE(HasUnread(*e.r));
}

// Random and adversarial file data through the encoder, the packet writer, the collector and
// the decoder, for every combination of prefixing and check type.
TEST(KermitRoundTrip, EveryPrefixingAndCheckCombination) {
  std::mt19937 rng(7);
  std::vector<std::string> inputs;
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  inputs.push_back(all);
  std::string randomBytes(1024, '\0');
  for (char& c : randomBytes) c = static_cast<char>(rng());
  inputs.push_back(randomBytes);
  std::string nasty;
  for (int b : {int('#'), int('~'), int('&'), 0xA3, 0xFE, 0xA6, 0x01, 0x81, 0x0D, 0x7F, 0xFF}) {
    nasty += std::string(1, char(b)) + std::string(5, char(b)) + std::string(97, char(b));
  }
  inputs.push_back(nasty.substr(0, 1024));
  for (const std::string& input : inputs) {
    for (int combo = 0; combo < 4; ++combo) {
      for (uint8_t ct : {'1', '2', '3'}) {
        KermitEngine tx;
        auto& k = tx.r->Kermit;
        k.RepeatPrefixOn = (combo & 1) != 0;
        k.HibitPrefixOn = (combo & 2) != 0;
        k.OwnParams.HibitPrefix = '&';
        k.AgreedCheckType = ct;
        k.ParamsExchanged = true;
        std::copy(input.begin(), input.end(), k.FileBuf.begin());
        k.FileBufCount = static_cast<int32_t>(input.size());
        k.FileBufPos = 0;
        k.FileEof = true;
        for (;;) {
          FillDataPacket(*tx.r);
          if (tx.r->ProtocolStatus == status::kEndOfFile) break;
          ASSERT_LE(2 + k.TxDataLen + (ct - '0'), int(k.OwnParams.MaxLen));
          SendPacket(*tx.r, 'D');
          tx.r->ProtocolStatus = 0;
        }
        const Prefixes p{'#', uint8_t(k.HibitPrefixOn ? '&' : 0),
                         uint8_t(k.RepeatPrefixOn ? '~' : 0)};
        std::string viaParser;
        for (const auto& packet : ParsePackets(tx.port.sent, ct - '0')) {
          ASSERT_TRUE(packet.checkOk);
          viaParser += DecodeData(packet.data, p);
        }
        SCOPED_TRACE("combo " + std::to_string(combo) + " check " + std::string(1, ct));
        EXPECT_EQ(viaParser, input);

        KermitEngine rx;
        rx.r->Kermit.ParamsExchanged = true;
        rx.r->Kermit.AgreedCheckType = ct;
        std::string viaCollector;
        size_t from = 0;
        for (const auto& packet : ParsePackets(tx.port.sent, ct - '0')) {
          const size_t end = tx.port.sent.find('\r', from + 4 + packet.data.size());
          const Collected got =
              FeedCollector(rx, std::string_view(tx.port.sent).substr(from, end + 1 - from), 13);
          EXPECT_EQ(got.result, status::kKermitPacketReady);
          viaCollector += DecodeData(got.data, p);
          from = end + 1;
        }
        EXPECT_EQ(viaCollector, input);
      }
    }
  }
}

TEST(KermitCancel, DiscardPacketOnlyWhenThePortIsOpen) {
  KermitEngine e;
  e.r->BlockNum = 63;
  SendCancel(*e.r);
  EXPECT_EQ(e.r->ProtocolStatus, status::kCancelRequested);
  const auto packets = ParsePackets(e.port.sent, 1);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].type, 'Z');
  EXPECT_EQ(packets[0].seq, 0);
  EXPECT_EQ(packets[0].data, "D");

  KermitEngine closed;
  closed.port.open = false;
  SendCancel(*closed.r);
  EXPECT_EQ(closed.r->ProtocolStatus, status::kCancelRequested);
  EXPECT_TRUE(closed.port.sent.empty());
}

TEST(KermitWindow, RingAndSequenceLookups) {
  KermitEngine e;
  auto& k = e.r->Kermit;
  ResizeWindow(*e.r, 3, 80);
  EXPECT_EQ(NextSlot(k, 1), 2);
  EXPECT_EQ(NextSlot(k, 3), 1);
  EXPECT_EQ(LowestSeqInUse(k), -1);
  EXPECT_FALSE(AnySlotInUse(k));
  Slot(k, 1) = {4, 62, true, 0};
  Slot(k, 2) = {4, 63, true, 0};
  Slot(k, 3) = {4, 0, false, 0};
  k.CurrentSlot = 2;
  EXPECT_EQ(SlotsInUse(k), 2);
  EXPECT_FALSE(WindowFull(k));
  EXPECT_EQ(LowestSeqInUse(k), 62);
  EXPECT_EQ(FindSlot(k, 0), 3);  // in use or not
  EXPECT_EQ(FindSlot(k, 9), -1);
  ReleaseSeq(k, 62);
  ReleaseSeq(k, 9);  // nothing
  EXPECT_EQ(SlotsInUse(k), 1);
  k.CurrentSlot = 1;
  EXPECT_TRUE(WindowFull(k));
  ResizeWindow(*e.r, 0, 80);
  EXPECT_EQ(k.WindowCount, 1);  // never without a slot
}

TEST(KermitWindow, SlotPacketKeepsItsOwnSequence) {
  KermitEngine e;
  auto& k = e.r->Kermit;
  e.r->BlockNum = 9;
  std::memcpy(k.WindowBuf.data(), "hello", 5);
  Slot(k, 1) = {5, 7, true, 0};
  SendSlotPacket(*e.r, 1);
  EXPECT_EQ(e.r->BlockNum, 9);
  const auto packets = ParsePackets(e.port.sent, 1);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].seq, 7);
  EXPECT_EQ(packets[0].data, "hello");
}

}  // namespace
}  // namespace qv::test
