#include "transfer/KermitPacket.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/ErrorCodes.h"

namespace qv {

namespace {

constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0x8408 : crc >> 1;
    table[i] = static_cast<uint16_t>(crc);
  }
  return table;
}

// CRC-16/KERMIT a byte at a time: the same result as the bit-by-bit rule, eight times faster.
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

constexpr int kMaxPads = 255;
constexpr int kMaxPacket = kMaxPads + 1 + 6 + kKermitMaxData + 3 + 1;

uint8_t TakeChar(KermitPart& k) {
  const uint8_t c = k.InBuf[k.InReadPos++];
  if (k.InReadPos == k.InWritePos) k.InReadPos = k.InWritePos = 0;
  return c;
}

void AddToCheck(TransferRecord& r, uint8_t c) {
  r.RunningCheck += c;
  r.Kermit.CrcAccum = CrcKermit(r.Kermit.CrcAccum, c);
}

bool IsPrefixOf(uint8_t b, uint8_t prefix) { return b == prefix || b == (prefix | 0x80); }

}  // namespace

uint8_t CheckTypeInForce(const KermitPart& k) {
  return k.ParamsExchanged ? k.AgreedCheckType : '1';
}

int CheckLength(uint8_t checkType) {
  switch (checkType) {
    case '2':
      return 2;
    case '3':
      return 3;
    default:
      return 1;
  }
}

uint32_t CrcKermit(uint32_t crc, uint8_t c) { return (crc >> 8) ^ kCrcTable[(crc ^ c) & 0xFF]; }

int CheckChars(uint8_t checkType, uint32_t sum, uint32_t crc, uint8_t* out) {
  switch (checkType) {
    case '2':
      out[0] = ToChar((sum >> 6) & 63);
      out[1] = ToChar(sum & 63);
      return 2;
    case '3':
      out[0] = ToChar((crc >> 12) & 15);
      out[1] = ToChar((crc >> 6) & 63);
      out[2] = ToChar(crc & 63);
      return 3;
    default:
      out[0] = Check1(sum);
      return 1;
  }
}

void SendPacket(TransferRecord& r, uint8_t type) {
  KermitPart& k = r.Kermit;
  const uint8_t checkType = CheckTypeInForce(k);
  const int checkLen = CheckLength(checkType);
  const int32_t dataLen = k.TxDataLen;
  const int32_t n = 2 + dataLen + checkLen;

  std::array<uint8_t, kMaxPacket> packet;
  int at = 0;
  for (int i = 0; i < k.OwnParams.PadCount; ++i) packet[at++] = k.OwnParams.PadChar;
  packet[at++] = kKermitMark;
  const int checked = at;
  if (n <= kKermitMaxShortLen) {
    packet[at++] = ToChar(n);
    packet[at++] = ToChar(r.BlockNum & 63);
    packet[at++] = type;
  } else {
    packet[at++] = ToChar(0);
    packet[at++] = ToChar(r.BlockNum & 63);
    packet[at++] = type;
    packet[at++] = ToChar((n - 2) / 95);
    packet[at++] = ToChar((n - 2) % 95);
    const uint32_t headerSum =
        packet[at - 5] + packet[at - 4] + packet[at - 3] + packet[at - 2] + packet[at - 1];
    packet[at++] = Check1(headerSum);
  }
  k.LastTxSeq = r.BlockNum & 63;
  std::memcpy(packet.data() + at, r.DataBlock.data(), dataLen);
  at += dataLen;

  uint32_t sum = 0;
  uint32_t crc = 0;
  for (int i = checked; i < at; ++i) sum += packet[i];
  if (checkType == '3') {
    for (int i = checked; i < at; ++i) crc = CrcKermit(crc, packet[i]);
  }
  r.RunningCheck = sum;
  k.CrcAccum = crc;
  k.CheckInUse = checkType;
  at += CheckChars(checkType, sum, crc, packet.data() + at);
  packet[at++] = k.OwnParams.Terminator;
  r.Port->SendBlock(packet.data(), static_cast<size_t>(at));
}

int32_t EncodeByte(const KermitPart& k, const uint8_t* bytes, int32_t available, uint8_t* out,
                   int32_t& written) {
  const KermitParams& own = k.OwnParams;
  uint8_t b = bytes[0];
  int32_t consumed = 1;
  int at = 0;
  if (k.RepeatPrefixOn) {
    int32_t run = 1;
    while (run < available && run < 94 && bytes[run] == b) ++run;
    if (run > k.RepeatThreshold) {
      out[at++] = own.RepeatPrefix;
      out[at++] = ToChar(run);
      consumed = run;
    }
  }
  if (k.HibitPrefixOn) {
    if (IsPrefixOf(b, own.HibitPrefix)) {
      if (b >= 128) out[at++] = own.HibitPrefix;
      out[at++] = own.CtlPrefix;
      out[at++] = own.HibitPrefix;
      written = at;
      return consumed;
    }
    if (b >= 128) {
      out[at++] = own.HibitPrefix;
      b = static_cast<uint8_t>(b - 128);
    }
  }
  if (b < 32 || b == 127) {
    out[at++] = own.CtlPrefix;
    out[at++] = Ctl(b);
  } else if (IsPrefixOf(b, own.CtlPrefix) ||
             (k.RepeatPrefixOn && IsPrefixOf(b, own.RepeatPrefix))) {
    out[at++] = own.CtlPrefix;
    out[at++] = b;
  } else {
    out[at++] = b;
  }
  written = at;
  return consumed;
}

void SendCancel(TransferRecord& r) {
  if (r.Port != nullptr && r.Port->IsOpen()) {
    r.Kermit.TxDataLen = 1;
    r.DataBlock[0] = 'D';
    r.BlockNum = (r.BlockNum + 1) % 64;
    SendPacket(r, 'Z');
  }
  r.ProtocolStatus = status::kCancelRequested;
}

void DrainPort(TransferRecord& r) {
  KermitPart& k = r.Kermit;
  if (k.InReadPos > kKermitInBufCompactAt ||
      (k.InWritePos == kKermitInBufSize && k.InReadPos > 0)) {
    const int32_t unread = k.InWritePos - k.InReadPos;
    std::memmove(k.InBuf.data(), k.InBuf.data() + k.InReadPos, unread);
    k.InReadPos = 0;
    k.InWritePos = unread;
  }
  // What does not fit stays in the port for a later pass (HasUnread fetches it).
  while (k.InWritePos < kKermitInBufSize && r.Port->CharsWaiting()) {
    k.InBuf[k.InWritePos++] = r.Port->ReadChar();
  }
}

bool HasUnread(TransferRecord& r) {
  KermitPart& k = r.Kermit;
  if (k.InReadPos < k.InWritePos) return true;
  if (r.Port != nullptr && r.Port->IsOpen() && r.Port->CharsWaiting()) DrainPort(r);
  return k.InReadPos < k.InWritePos;
}

void FlushInput(TransferRecord& r) {
  r.Port->DiscardInput();
  r.Kermit.InReadPos = r.Kermit.InWritePos = 0;
}

void CollectHeader(TransferRecord& r) {
  KermitPart& k = r.Kermit;
  r.ProtocolStatus = status::kKermitHeaderPending;
  if (k.HeaderState != 0) {
    r.RunningCheck = k.SavedChecksum;
    k.CrcAccum = k.SavedCrc;
  }
  while (k.HeaderState != 7 && HasUnread(r)) {
    const uint8_t c = TakeChar(k);
    if (c == kKermitMark) k.HeaderState = 0;
    switch (k.HeaderState) {
      case 0:  // waiting for the mark
        if (c == kKermitMark) {
          r.RunningCheck = 0;
          k.CrcAccum = 0;
          k.HeaderSum = 32;
          k.HeaderState = 1;
        }
        break;
      case 1:  // LEN
        AddToCheck(r, c);
        k.RxDataLen = UnChar(c);
        k.LongHeader = k.RxDataLen == 0;
        k.HeaderState = 2;
        break;
      case 2:  // SEQ
        AddToCheck(r, c);
        k.HeaderSum += c;
        k.RxSeq = UnChar(c);
        k.HeaderState = 3;
        break;
      case 3:  // TYPE
        k.RxType = c;
        AddToCheck(r, c);
        k.HeaderSum += c;
        k.HeaderState = k.LongHeader ? 4 : 7;
        break;
      case 4:  // LENX1
        AddToCheck(r, c);
        k.HeaderSum += c;
        k.RxDataLen = UnChar(c) * 95;
        k.HeaderState = 5;
        break;
      case 5:  // LENX2
        AddToCheck(r, c);
        k.HeaderSum += c;
        k.RxDataLen += UnChar(c);
        k.HeaderState = 6;
        break;
      case 6:  // HCHECK
        AddToCheck(r, c);
        k.RxDataLen += 2;
        if (c != Check1(k.HeaderSum)) {
          r.ProtocolStatus = status::kBadCheck;
          k.HeaderState = 0;
          return;
        }
        k.HeaderState = 7;
        break;
    }
  }
  if (k.HeaderState == 7) {
    r.ProtocolStatus = status::kKermitHeaderReady;
    k.RxDataLen = std::max(k.RxDataLen - (2 + CheckLength(CheckTypeInForce(k))), 0);
  } else {
    k.SavedChecksum = r.RunningCheck;
    k.SavedCrc = k.CrcAccum;
  }
}

void StartData(TransferRecord& r) {
  KermitPart& k = r.Kermit;
  k.DataState = k.RxDataLen == 0 ? 1 : 0;
  k.RxDataPos = 0;
  // The running check of the header goes on into the data field, whatever is written meanwhile.
  k.SavedChecksum = r.RunningCheck;
  k.SavedCrc = k.CrcAccum;
}

void CollectData(TransferRecord& r) {
  KermitPart& k = r.Kermit;
  k.RxDataLen = std::min(k.RxDataLen, kKermitMaxData);
  k.RxDataCount = k.RxDataLen;
  r.RunningCheck = k.SavedChecksum;
  k.CrcAccum = k.SavedCrc;
  k.CheckInUse = CheckTypeInForce(k);
  while (HasUnread(r)) {
    const uint8_t c = TakeChar(k);
    switch (k.DataState) {
      case 0:
        r.DataBlock[k.RxDataPos++] = c;
        AddToCheck(r, c);
        if (k.RxDataPos >= k.RxDataLen) k.DataState = 1;
        break;
      case 1:
        k.RxCheck[0] = UnChar(c);
        if (k.CheckInUse == '1') {
          r.ProtocolStatus = k.RxCheck[0] == UnChar(Check1(r.RunningCheck))
                                 ? status::kKermitPacketReady
                                 : status::kBadCheck;
          return;
        }
        k.DataState = 2;
        break;
      case 2:
        k.RxCheck[1] = UnChar(c);
        if (k.CheckInUse == '2') {
          const bool match =
              k.RxCheck[0] == ((r.RunningCheck >> 6) & 63) && k.RxCheck[1] == (r.RunningCheck & 63);
          r.ProtocolStatus = match ? status::kKermitPacketReady : status::kBadCheck;
          return;
        }
        k.DataState = 3;
        break;
      default: {
        k.RxCheck[2] = UnChar(c);
        const uint32_t crc = k.CrcAccum;
        const bool match = k.RxCheck[0] == ((crc >> 12) & 15) &&
                           k.RxCheck[1] == ((crc >> 6) & 63) && k.RxCheck[2] == (crc & 63);
        r.ProtocolStatus = match ? status::kKermitPacketReady : status::kBadCheck;
        return;
      }
    }
  }
  r.ProtocolStatus = status::kKermitDataPending;
  k.SavedChecksum = r.RunningCheck;
  k.SavedCrc = k.CrcAccum;
}

}  // namespace qv
