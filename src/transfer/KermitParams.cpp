#include "transfer/KermitParams.h"

#include <algorithm>
#include <array>

#include "common/ErrorCodes.h"
#include "transfer/Framework.h"
#include "transfer/KermitPacket.h"
#include "transfer/KermitWindow.h"

namespace qv {

namespace {

constexpr int kSendInitFields = 13;
constexpr uint32_t kPeerLongLenFallback = 500;
// The shortest packet the sender can fill: one encoded file byte (up to 5 characters) with
// SEQ, TYPE and a 3-character check. A receiver that announces less is held to it, or a data
// packet would outgrow its window slot.
constexpr uint8_t kMinPacketLen = 10;

bool IsPrefixChar(uint8_t c) { return (c >= 33 && c <= 62) || (c >= 96 && c <= 126); }

int KermitOnly(const TransferRecord& r) {
  return r.ProtocolType == ProtocolKind::ptKermit ? 0 : err::kNotSupported;
}

}  // namespace

BlockCheckKind CheckMethodOf(uint8_t checkType) {
  switch (checkType) {
    case '2':
      return BlockCheckKind::bcmChecksum2;
    case '3':
      return BlockCheckKind::bcmCrcK;
    default:
      return BlockCheckKind::bcmChecksum;
  }
}

uint8_t CheckTypeOf(BlockCheckKind method) {
  switch (method) {
    case BlockCheckKind::bcmChecksum:
      return '1';
    case BlockCheckKind::bcmChecksum2:
      return '2';
    case BlockCheckKind::bcmCrcK:
      return '3';
    default:
      return 0;
  }
}

int KermitInit(TransferRecord& r) {
  r.ProtocolType = ProtocolKind::ptKermit;
  r.FileOffset = 0;
  r.Kermit = KermitPart{};
  KermitPart& k = r.Kermit;
  InstallFileHooks(r);
  const KermitParams& own = k.OwnParams;
  const int32_t blockLen = own.LongMaxLen != 0 ? int32_t(own.LongMaxLen) : own.MaxLen;
  r.CheckMethod = CheckMethodOf(own.CheckType);
  r.DataBlock.assign(kKermitMaxData, 0);
  k.FileBuf.assign(kKermitFileBufSize, 0);
  k.InBuf.assign(kKermitInBufSize, 0);
  ResizeWindow(r, own.WindowSize != 0 ? own.WindowSize : 1, blockLen);
  return 0;
}

void KermitDone(TransferRecord& r) {
  r.Kermit = KermitPart{};
  r.DataBlock = {};
}

int KermitSetMaxLen(TransferRecord& r, uint32_t maxLen) {
  if (int code = KermitOnly(r)) return code;
  if (maxLen > kKermitMaxShortLen) return err::kBadArgument;
  r.Kermit.OwnParams.MaxLen = static_cast<uint8_t>(maxLen);
  return 0;
}

int KermitSetLongLen(TransferRecord& r, uint32_t longLen) {
  if (int code = KermitOnly(r)) return code;
  if (longLen > kKermitMaxLongLen) return err::kBadArgument;
  KermitParams& own = r.Kermit.OwnParams;
  if (longLen != 0) {
    r.Options |= option::kKermitLongPackets;
    own.Capabilities |= kCapLongPackets;
    own.LongMaxLen = longLen;
    // A long packet needs a stronger check than one character.
    if (own.CheckType == '1') own.CheckType = '2';
    ResizeWindow(r, r.Kermit.WindowCount, static_cast<int32_t>(longLen));
  } else {
    r.Options &= ~option::kKermitLongPackets;
    own.Capabilities &= ~kCapLongPackets;
    own.LongMaxLen = 0;
    ResizeWindow(r, r.Kermit.WindowCount, 80);
  }
  return 0;
}

int KermitSetWindows(TransferRecord& r, uint32_t windows) {
  if (int code = KermitOnly(r)) return code;
  if (windows > kKermitMaxSlots) return err::kBadArgument;
  KermitParams& own = r.Kermit.OwnParams;
  if (windows != 0) {
    r.Options |= option::kKermitWindows;
    own.Capabilities |= kCapWindows;
    own.WindowSize = static_cast<uint8_t>(windows & 31);
    ResizeWindow(r, own.WindowSize, r.BlockLen);
  } else {
    r.Options &= ~option::kKermitWindows;
    own.Capabilities &= ~kCapWindows;
    own.WindowSize = 0;
    ResizeWindow(r, 1, r.BlockLen);
  }
  return 0;
}

int KermitSetTurnDelay(TransferRecord& r, uint32_t delay) {
  if (int code = KermitOnly(r)) return code;
  r.Kermit.SwcTurnDelay = delay;
  return 0;
}

namespace {

// The setters of one own parameter that takes any byte.
int SetOwnByte(TransferRecord& r, uint8_t KermitParams::*field, uint8_t value) {
  if (int code = KermitOnly(r)) return code;
  r.Kermit.OwnParams.*field = value;
  return 0;
}

}  // namespace

int KermitSetTimeout(TransferRecord& r, uint8_t seconds) {
  return SetOwnByte(r, &KermitParams::TimeoutSecs, seconds);
}

int KermitSetPadding(TransferRecord& r, uint8_t padChar, uint8_t padCount) {
  if (int code = SetOwnByte(r, &KermitParams::PadChar, padChar)) return code;
  return SetOwnByte(r, &KermitParams::PadCount, padCount);
}

int KermitSetTerminator(TransferRecord& r, uint8_t c) {
  return SetOwnByte(r, &KermitParams::Terminator, c);
}

int KermitSetCtlPrefix(TransferRecord& r, uint8_t c) {
  return SetOwnByte(r, &KermitParams::CtlPrefix, c);
}

int KermitSetHibitPrefix(TransferRecord& r, uint8_t c) {
  return SetOwnByte(r, &KermitParams::HibitPrefix, c);
}

int KermitSetRepeatPrefix(TransferRecord& r, uint8_t c) {
  return SetOwnByte(r, &KermitParams::RepeatPrefix, c);
}

int KermitSetCheckType(TransferRecord& r, uint8_t checkType) {
  if (int code = KermitOnly(r)) return code;
  if (checkType < '1' || checkType > '3') return err::kBadArgument;
  r.Kermit.OwnParams.CheckType = checkType;
  r.CheckMethod = CheckMethodOf(checkType);
  return 0;
}

void SendInit(TransferRecord& r) {
  KermitPart& k = r.Kermit;
  KermitParams& own = k.OwnParams;
  FlushInput(r);
  own.WindowSize &= 31;
  const std::array<uint8_t, kSendInitFields> fields{ToChar(own.MaxLen),
                                                    ToChar(own.TimeoutSecs),
                                                    ToChar(own.PadCount),
                                                    Ctl(own.PadChar),
                                                    ToChar(own.Terminator),
                                                    own.CtlPrefix,
                                                    own.HibitPrefix,
                                                    own.CheckType,
                                                    own.RepeatPrefix,
                                                    ToChar(own.Capabilities),
                                                    ToChar(own.WindowSize),
                                                    ToChar(own.LongMaxLen / 95),
                                                    ToChar(own.LongMaxLen % 95)};
  std::array<uint8_t, 4 + kSendInitFields + 2> packet{};
  packet[0] = kKermitMark;
  packet[1] = ToChar(2 + kSendInitFields + 1);
  packet[2] = ToChar(r.BlockNum & 63);
  packet[3] = 'S';
  std::copy(fields.begin(), fields.end(), packet.begin() + 4);
  uint32_t sum = 0;
  for (size_t i = 1; i < 4 + kSendInitFields; ++i) sum += packet[i];
  packet[4 + kSendInitFields] = Check1(sum);
  packet[5 + kSendInitFields] = own.Terminator;
  k.LastTxSeq = r.BlockNum & 63;
  r.Port->SendBlock(packet.data(), packet.size());
}

void ApplyPeerParams(TransferRecord& r) {
  KermitPart& k = r.Kermit;
  KermitParams& own = k.OwnParams;
  r.ErrorCode = 0;
  k.LongPacketsOn = k.HibitPrefixOn = k.RepeatPrefixOn = false;

  KermitParams peer = KermitParams::PeerDefaults();
  const uint8_t* d = r.DataBlock.data();
  const int32_t count = k.RxDataCount;
  if (count >= 1) peer.MaxLen = UnChar(d[0]);
  if (count >= 2) peer.TimeoutSecs = UnChar(d[1]);
  if (count >= 3) peer.PadCount = UnChar(d[2]);
  if (count >= 4) peer.PadChar = Ctl(d[3]);
  if (count >= 5) peer.Terminator = UnChar(d[4]);
  if (count >= 6) peer.CtlPrefix = d[5];
  if (count >= 7) peer.HibitPrefix = d[6];
  if (count >= 8) peer.CheckType = d[7];
  if (count >= 9) peer.RepeatPrefix = d[8];
  if (count >= 10) peer.Capabilities = UnChar(d[9]);
  if (count >= 11) peer.WindowSize = UnChar(d[10]);
  if (count >= 13) peer.LongMaxLen = uint32_t{UnChar(d[11])} * 95 + UnChar(d[12]);
  k.PeerParams = peer;

  own.MaxLen = std::min(own.MaxLen, std::max(peer.MaxLen, kMinPacketLen));
  k.RepeatPrefixOn = peer.RepeatPrefix == own.RepeatPrefix && IsPrefixChar(peer.RepeatPrefix);
  if (IsPrefixChar(peer.HibitPrefix)) {
    // A requested 8th-bit prefix that is also our control or repeat prefix would make
    // different bytes look alike to the receiver: that request is declined, and bytes above
    // 127 go out as they are.
    const bool clash = peer.HibitPrefix == own.CtlPrefix ||
                       (k.RepeatPrefixOn && peer.HibitPrefix == own.RepeatPrefix);
    if (!clash) {
      k.HibitPrefixOn = true;
      own.HibitPrefix = peer.HibitPrefix;
    }
  } else {
    k.HibitPrefixOn = IsPrefixChar(own.HibitPrefix) && peer.HibitPrefix == 'Y';
  }
  if ((peer.Capabilities & kCapLongPackets) != 0 && (r.Options & option::kKermitLongPackets) != 0) {
    own.Capabilities |= kCapLongPackets;
    if (peer.LongMaxLen == 0) {
      own.LongMaxLen = own.MaxLen;
    } else {
      own.LongMaxLen = peer.LongMaxLen <= kKermitMaxLongLen
                           ? std::max<uint32_t>(peer.LongMaxLen, kMinPacketLen)
                           : kPeerLongLenFallback;
    }
    k.LongPacketsOn = true;
  }
  int32_t slots = k.WindowCount;
  if ((peer.Capabilities & kCapWindows) != 0 && (r.Options & option::kKermitWindows) != 0) {
    own.Capabilities |= kCapWindows;
    const uint8_t w = peer.WindowSize & 31;
    if (w < own.WindowSize) {
      // A peer that offers windows of size 0 still leaves one slot to send from.
      own.WindowSize = std::max<uint8_t>(w, 1);
      slots = own.WindowSize;
    }
  } else {
    slots = 1;
    own.WindowSize = 1;
  }
  // Both ends must check alike: a receiver that answers with another check type than ours
  // has declined it, and the exchange falls back to the one-character checksum that every
  // Kermit has.
  k.AgreedCheckType = peer.CheckType == own.CheckType ? own.CheckType : '1';
  r.CheckMethod = CheckMethodOf(k.AgreedCheckType);
  const int32_t blockLen = k.LongPacketsOn ? int32_t(own.LongMaxLen) : own.MaxLen;
  if (slots > 1) r.TurnDelay = k.SwcTurnDelay;
  if (slots != k.WindowCount || blockLen != r.BlockLen) ResizeWindow(r, slots, blockLen);
}

}  // namespace qv
