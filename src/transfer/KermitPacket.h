#pragma once
// The Kermit packet layer: character functions, block checks, the packet writer, the
// data-field encoder, the engine's input buffer and the collectors that assemble a received
// packet character by character.
//
//   ToChar / UnChar / Ctl        c + 32, c - 32, c XOR 64 (8-bit)
//   CheckTypeInForce(k)          "1" until the Send-Init exchange is done, then the agreed one
//   CheckLength(type)            1, 2 or 3 characters
//   CrcKermit(crc, c)            one character into the CRC-16/KERMIT
//   CheckChars(type, sum, crc)   the check characters of a packet
//   SendPacket(r, type)          one packet: DataBlock[0..TxDataLen) with sequence BlockNum
//   EncodeByte(k, bytes, n, out) encodes bytes[0] (with its run) into out; returns the bytes
//                                consumed, sets the characters written (at most 5)
//   SendCancel(r)                the "Z" packet with "D" that makes the receiver discard the
//                                file; status 4713 even on a closed port
//   DrainPort(r)                 port characters into InBuf, never beyond its 4096 bytes
//   HasUnread(r)                 an unread character is in InBuf (refilled from the port)
//   FlushInput(r)                drops the port's waiting input and empties InBuf
//   CollectHeader(r)             status 4725 pending, 4726 ready, 4709 bad extended header
//   StartData(r)                 prepares the data collector after 4726
//   CollectData(r)               status 4727 ready and checked, 4728 pending, 4709 bad check
//
// Packet layout: MARK LEN SEQ TYPE [LENX1 LENX2 HCHECK] DATA CHECK terminator; the extended
// header is used when LEN would exceed 94. The whole packet, pad characters included, goes to
// the port in one SendBlock, so a packet is queued whole or not at all.
// Thread: the thread that holds r.Lock (TransferRecord.h).
#include <cstdint>

#include "transfer/TransferRecord.h"

namespace qv {

constexpr uint8_t ToChar(uint32_t c) { return static_cast<uint8_t>(c + 32); }
constexpr uint8_t UnChar(uint8_t c) { return static_cast<uint8_t>(c - 32); }
constexpr uint8_t Ctl(uint8_t c) { return static_cast<uint8_t>(c ^ 64); }

// The type-1 check character of a sum.
constexpr uint8_t Check1(uint32_t sum) {
  const uint32_t s = sum & 255;
  return ToChar((s + s / 64) & 63);
}

uint8_t CheckTypeInForce(const KermitPart& k);
int CheckLength(uint8_t checkType);
uint32_t CrcKermit(uint32_t crc, uint8_t c);
// Writes the check characters into `out`; returns how many.
int CheckChars(uint8_t checkType, uint32_t sum, uint32_t crc, uint8_t* out);

void SendPacket(TransferRecord& r, uint8_t type);
int32_t EncodeByte(const KermitPart& k, const uint8_t* bytes, int32_t available, uint8_t* out,
                   int32_t& written);
void SendCancel(TransferRecord& r);

void DrainPort(TransferRecord& r);
bool HasUnread(TransferRecord& r);
void FlushInput(TransferRecord& r);

void CollectHeader(TransferRecord& r);
void StartData(TransferRecord& r);
void CollectData(TransferRecord& r);

}  // namespace qv
