#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "KermitWire.h"
#include "common/ErrorCodes.h"
#include "common/StdUiLoop.h"
#include "transfer/KermitPacket.h"
#include "transfer/KermitSender.h"
#include "transfer/TransferProtocol.h"

namespace qv::test {
namespace {

TEST(KermitSetters, ResultCodes) {
  struct Case {
    const char* name;
    int (*call)(TransferRecord&);
    int onKermit;
  };
  const std::vector<Case> cases = {
      {"max len 94", [](TransferRecord& r) { return KermitSetMaxLen(r, 94); }, 0},
      {"max len 95", [](TransferRecord& r) { return KermitSetMaxLen(r, 95); }, err::kBadArgument},
      {"long len 1024", [](TransferRecord& r) { return KermitSetLongLen(r, 1024); }, 0},
      {"long len 1025", [](TransferRecord& r) { return KermitSetLongLen(r, 1025); },
       err::kBadArgument},
      {"windows 27", [](TransferRecord& r) { return KermitSetWindows(r, 27); }, 0},
      {"windows 28", [](TransferRecord& r) { return KermitSetWindows(r, 28); }, err::kBadArgument},
      {"terminator", [](TransferRecord& r) { return KermitSetTerminator(r, 255); }, 0},
      {"padding", [](TransferRecord& r) { return KermitSetPadding(r, 0, 255); }, 0},
  };
  for (const auto& c : cases) {
    KermitEngine e;
    EXPECT_EQ(c.call(*e.r), c.onKermit) << c.name;
    e.r->ProtocolType = ProtocolKind::ptNoProtocol;
    EXPECT_EQ(c.call(*e.r), err::kNotSupported) << c.name;
  }
}

TEST(KermitSetters, LongPacketsAndWindowsResizeTheTable) {
  KermitEngine e;
  ASSERT_EQ(KermitSetLongLen(*e.r, 200), 0);
  EXPECT_EQ(e.r->BlockLen, 200);
  EXPECT_EQ(e.r->Kermit.OwnParams.CheckType, '2');
  EXPECT_NE(e.r->Options & option::kKermitLongPackets, 0u);
  ASSERT_EQ(KermitSetWindows(*e.r, 4), 0);
  EXPECT_EQ(e.r->Kermit.WindowCount, 4);
  EXPECT_EQ(e.r->Kermit.WindowBuf.size(), 800u);
  ASSERT_EQ(KermitSetLongLen(*e.r, 0), 0);
  EXPECT_EQ(e.r->BlockLen, 80);
  EXPECT_EQ(e.r->Kermit.OwnParams.CheckType, '2');  // stays
  ASSERT_EQ(KermitSetWindows(*e.r, 0), 0);
  EXPECT_EQ(e.r->Kermit.WindowCount, 1);
}

TEST(KermitSendInit, DefaultPacketBytes) {
  KermitEngine e;
  e.port.Inject("stale");
  SendInit(*e.r);
  const std::string expected(
      "\x01"
      "0 Sp% @-#Y1~    Q\r");
  EXPECT_EQ(e.port.sent, expected);
  EXPECT_TRUE(e.port.input.empty());
  EXPECT_TRUE(ParsePackets(e.port.sent, 1).at(0).checkOk);
}

// The receiver's Send-Init answer, put where the collector leaves it.
void Answer(KermitEngine& e, std::string_view data) {
  std::copy(data.begin(), data.end(), e.r->DataBlock.begin());
  e.r->Kermit.RxDataCount = static_cast<int32_t>(data.size());
  ApplyPeerParams(*e.r);
}

TEST(KermitPeerParams, Combinations) {
  struct Case {
    const char* name;
    uint32_t longLen;
    uint32_t windows;
    std::string peer;
    int maxLen;
    bool repeat, hibit, longOn;
    int slots;
    int blockLen;
  };
  // Fields: MAXL TIME NPAD PADC EOL QCTL QBIN CHKT REPT CAPAS WINDO MAXLX1 MAXLX2
  const std::vector<Case> cases = {
      {"nine fields keep the defaults beyond", 0, 0, "p% @-#Y1~", 80, true, false, false, 1, 80},
      {"peer 60 lowers ours", 0, 0, "\\% @-#N1 ", 60, false, false, false, 1, 60},
      {"peer 94 leaves 80", 0, 0, "~% @-#N1 ", 80, false, false, false, 1, 80},
      {"peer asks 8th-bit prefix &", 0, 0, "p% @-#&1~", 80, true, true, false, 1, 80},
      {"peer says Y to our Y: no prefixing", 0, 0, "p% @-#Y1~", 80, true, false, false, 1, 80},
      {"long packets with the peer's 900", 1024, 0,
       "~% @-#Y2~\""
       " )M",
       80, true, false, true, 1, 900},
      {"long packets, peer length 0", 1024, 0, "~% @-#Y2~\"   ", 80, true, false, true, 1, 80},
      {"long packets, peer beyond 1024", 1024, 0, "~% @-#Y2~\" ~~", 80, true, false, true, 1, 500},
      {"peer without long packets", 1024, 0, "~% @-#Y2~    ", 80, true, false, false, 1, 80},
      {"windows: the smaller size", 0, 8, "~% @-#Y1~$%  ", 80, true, false, false, 5, 80},
      {"windows of size 0 keep a slot", 0, 8, "~% @-#Y1~$   ", 80, true, false, false, 1, 80},
      {"peer without windows", 0, 8, "~% @-#Y1~    ", 80, true, false, false, 1, 80},
  };
  for (const auto& c : cases) {
    KermitEngine e;
    if (c.longLen != 0) {
      ASSERT_EQ(KermitSetLongLen(*e.r, c.longLen), 0);
    }
    if (c.windows != 0) {
      ASSERT_EQ(KermitSetWindows(*e.r, c.windows), 0);
    }
    Answer(e, c.peer);
    const auto& k = e.r->Kermit;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(k.OwnParams.MaxLen, c.maxLen);
    EXPECT_EQ(k.RepeatPrefixOn, c.repeat);
    EXPECT_EQ(k.HibitPrefixOn, c.hibit);
    EXPECT_EQ(k.LongPacketsOn, c.longOn);
    EXPECT_EQ(k.WindowCount, c.slots);
    EXPECT_EQ(e.r->BlockLen, c.blockLen);
    EXPECT_EQ(k.WindowBuf.size(), size_t(c.slots) * c.blockLen);
  }
}

TEST(KermitPeerParams, ACheckTypeTheReceiverDeclinesFallsBackToOne) {
  KermitEngine e;
  ASSERT_EQ(KermitSetCheckType(*e.r, '3'), 0);
  Answer(e, "p% @-#Y3~");
  EXPECT_EQ(e.r->Kermit.AgreedCheckType, '3');
  Answer(e, "p% @-#Y1~");
  EXPECT_EQ(e.r->Kermit.AgreedCheckType, '1');
  EXPECT_EQ(e.r->CheckMethod, BlockCheckKind::bcmChecksum);
  EXPECT_EQ(e.r->Kermit.OwnParams.CheckType, '3');  // still asked for next time
}

// A receiver that announces packets shorter than one encoded byte needs: the data packets
// must still fit the window slots they are kept in.
TEST(KermitPeerParams, TooShortPacketsAreHeldToTheSmallestThatCarriesData) {
  struct Case {
    const char* name;
    uint32_t longLen;
    std::string peer;
    int blockLen;
  };
  const std::vector<Case> cases = {
      {"MAXL 0", 0, " % @-#Y3~", 10},  {"MAXL 2", 0, "\"% @-#Y3~", 10},
      {"MAXL 9", 0, ")% @-#Y3~", 10},  {"MAXL 10", 0, "*% @-#Y3~", 10},
      {"MAXL 11", 0, "+% @-#Y3~", 11}, {"long length 3", 1024, "~% @-#Y3~\"  #", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KermitEngine e;
    if (c.longLen != 0) {
      ASSERT_EQ(KermitSetLongLen(*e.r, c.longLen), 0);
    }
    ASSERT_EQ(KermitSetCheckType(*e.r, '3'), 0);
    Answer(e, c.peer);
    auto& k = e.r->Kermit;
    k.ParamsExchanged = true;
    EXPECT_EQ(e.r->BlockLen, c.blockLen);
    const std::string file = "\x81\x01zzzzzz";
    std::copy(file.begin(), file.end(), k.FileBuf.begin());
    k.FileBufCount = static_cast<int32_t>(file.size());
    k.FileBufPos = 0;
    k.FileEof = true;
    FillDataPacket(*e.r);
    EXPECT_GE(k.TxDataLen, 1);
    EXPECT_LE(k.TxDataLen, e.r->BlockLen);
  }
}

// An 8th-bit prefix equal to our control or repeat prefix cannot be decoded unambiguously:
// with it, a control byte and a high byte would arrive alike.
TEST(KermitPeerParams, PrefixThatClashesWithOursIsDeclined) {
  struct Case {
    const char* name;
    std::string peer;
    bool hibit;
  };
  const std::vector<Case> cases = {
      {"QBIN is our control prefix", "p% @-##1~", false},
      {"QBIN is our repeat prefix, repeat on", "p% @-#~1~", false},
      {"QBIN ~ while repeat is off", "p% @-#~1 ", true},
      {"QBIN &", "p% @-#&1~", true},
  };
  const std::string bytes = std::string("\x81\x01#~&\xa3\xa6\xfe") + std::string(6, '\x81');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KermitEngine e;
    Answer(e, c.peer);
    const auto& k = e.r->Kermit;
    EXPECT_EQ(k.HibitPrefixOn, c.hibit);
    std::string field;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t at = 0; at < bytes.size();) {
      uint8_t out[5];
      int32_t written = 0;
      at += EncodeByte(k, b + at, static_cast<int32_t>(bytes.size() - at), out, written);
      field.append(reinterpret_cast<char*>(out), written);
    }
    const Prefixes p{k.OwnParams.CtlPrefix, uint8_t(k.HibitPrefixOn ? k.OwnParams.HibitPrefix : 0),
                     uint8_t(k.RepeatPrefixOn ? k.OwnParams.RepeatPrefix : 0)};
    EXPECT_EQ(DecodeData(field, p), bytes);
  }
}

TEST(KermitPeerParams, AdoptedValuesCarryIntoTheNextSendInit) {
  KermitEngine e;
  Answer(e, "\\% @-#&1~");
  e.port.sent.clear();
  SendInit(*e.r);
  // MAXL 60, QBIN "&", WINDO 1.
  EXPECT_EQ(e.port.sent.substr(4, 13), std::string("\\% @-#&1~ !  "));
}

TEST(KermitComponentOptions, MaxLenAndWindowsThroughTheComponent) {
  StdUiLoop ui;
  ui.BindToCurrentThread();
  TransferProtocol p(ui);
  p.SetKermitMaxLen(200);  // stored only: no protocol yet
  p.SetProtocolType(ProtocolKind::ptKermit);
  EXPECT_EQ(p.KermitMaxLen(), 200u);
  EXPECT_EQ(p.BlockLength(), 200);
  p.SetKermitMaxLen(80);
  EXPECT_EQ(p.KermitMaxLen(), 80u);
  p.SetKermitMaxLen(5000);
  EXPECT_EQ(p.KermitMaxLen(), 1024u);
  p.SetKermitMaxWindows(30);
  EXPECT_EQ(p.KermitMaxWindows(), 27u);
  p.SetBlockCheckMethod(BlockCheckKind::bcmCrc16);
  EXPECT_EQ(p.BlockCheckMethod(), BlockCheckKind::bcmChecksum);
  p.SetBlockCheckMethod(BlockCheckKind::bcmCrcK);
  EXPECT_EQ(p.BlockCheckMethod(), BlockCheckKind::bcmCrcK);
  // A mask is a path and stays whole: cut short, it would list another folder.
  p.SetFileMask(std::string(300, 'm'));
  EXPECT_EQ(p.FileMask().size(), 300u);
}

}  // namespace
}  // namespace qv::test
