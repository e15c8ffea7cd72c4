// The Kermit header and data collectors on arbitrary received bytes, the way the sender drives
// them: header, then data and check, then the next header.
//
// Input: byte 0 picks the check type in force ("1", "2", "3"; before or after the parameter
// exchange), byte 1 the size of the bursts the line delivers (1..64); the rest is the line.
//
// Invariants: the collectors never index past their buffers (ASan), their positions stay inside
// InBuf and DataBlock, and a packet is reported ready only when it is right: recomputed here
// from the line bytes it was built from, its length fields, header check and block check agree,
// and the data field handed on is exactly the bytes between header and check.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "FuzzPort.h"
#include "common/ErrorCodes.h"
#include "transfer/Framework.h"
#include "transfer/KermitPacket.h"
#include "transfer/KermitParams.h"

namespace qv::fuzz {
namespace {

uint8_t Printable(uint32_t x) { return static_cast<uint8_t>(x + 32); }
uint32_t Number(uint8_t c) { return static_cast<uint8_t>(c - 32); }

// The block check of `covered`, worked out bit by bit as the protocol defines it.
std::string ExpectedCheck(std::string_view covered, uint8_t checkType) {
  uint32_t sum = 0;
  uint32_t crc = 0;
  for (const char ch : covered) {
    uint32_t c = static_cast<uint8_t>(ch);
    sum += c;
    for (int bit = 0; bit < 8; ++bit) {
      crc = ((c ^ crc) & 1) != 0 ? (crc >> 1) ^ 0x8408 : crc >> 1;
      c >>= 1;
    }
  }
  std::string out;
  switch (checkType) {
    case '2':
      out += static_cast<char>(Printable((sum >> 6) & 63));
      out += static_cast<char>(Printable(sum & 63));
      break;
    case '3':
      out += static_cast<char>(Printable((crc >> 12) & 15));
      out += static_cast<char>(Printable((crc >> 6) & 63));
      out += static_cast<char>(Printable(crc & 63));
      break;
    default: {
      const uint32_t s = sum & 255;
      out += static_cast<char>(Printable((s + s / 64) & 63));
    }
  }
  return out;
}

// A packet reported ready: `line[headerEnd, end)` holds its data field and check, and its
// header starts at the last mark before `headerEnd`.
void VerifyPacket(std::string_view line, size_t headerEnd, size_t end, const TransferRecord& r,
                  uint8_t checkType) {
  const KermitPart& k = r.Kermit;
  const size_t mark = line.rfind('\x01', headerEnd - 1);
  FUZZ_CHECK(mark != std::string_view::npos);
  const int checkLen = checkType == '1' ? 1 : checkType == '2' ? 2 : 3;
  FUZZ_CHECK(end >= headerEnd + size_t(checkLen));
  const std::string_view header = line.substr(mark + 1, headerEnd - mark - 1);

  int64_t declared = 0;
  if (Number(static_cast<uint8_t>(header[0])) == 0) {
    // Extended header: LEN SEQ TYPE LENX1 LENX2 HCHECK, its own type-1 check included.
    FUZZ_CHECK(header.size() == 6);
    FUZZ_CHECK(ExpectedCheck(header.substr(0, 5), '1')[0] == header[5]);
    declared = int64_t(Number(static_cast<uint8_t>(header[3]))) * 95 +
               Number(static_cast<uint8_t>(header[4]));
  } else {
    FUZZ_CHECK(header.size() == 3);
    declared = int64_t(Number(static_cast<uint8_t>(header[0]))) - 2;
  }
  FUZZ_CHECK(k.RxSeq == int32_t(Number(static_cast<uint8_t>(header[1]))));
  FUZZ_CHECK(k.RxType == static_cast<uint8_t>(header[2]));

  // The data field: what the header declares, cut to the packet buffer's size.
  int64_t expectedData = declared - checkLen;
  if (expectedData < 0) expectedData = 0;
  if (expectedData > kKermitMaxData) expectedData = kKermitMaxData;
  const size_t dataLen = end - checkLen - headerEnd;
  FUZZ_CHECK(int64_t(dataLen) == expectedData);
  FUZZ_CHECK(k.RxDataCount == int32_t(dataLen));
  FUZZ_CHECK(line.substr(headerEnd, dataLen) ==
             std::string_view(reinterpret_cast<const char*>(r.DataBlock.data()), dataLen));

  const std::string_view covered = line.substr(mark + 1, end - checkLen - mark - 1);
  FUZZ_CHECK(line.substr(end - checkLen, checkLen) == ExpectedCheck(covered, checkType));
}

void CheckBounds(const TransferRecord& r) {
  const KermitPart& k = r.Kermit;
  FUZZ_CHECK(0 <= k.InReadPos && k.InReadPos <= k.InWritePos);
  FUZZ_CHECK(k.InWritePos <= kKermitInBufSize);
  FUZZ_CHECK(k.InBuf.size() == size_t(kKermitInBufSize));
  FUZZ_CHECK(r.DataBlock.size() == size_t(kKermitMaxData));
  FUZZ_CHECK(0 <= k.RxDataPos && k.RxDataPos <= kKermitMaxData);
  FUZZ_CHECK(k.HeaderState <= 7 && k.DataState <= 3);
}

}  // namespace
}  // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  using namespace qv::fuzz;
  if (size < 2) return 0;
  static constexpr uint8_t kTypes[] = {'1', '2', '3'};
  const uint8_t checkType = kTypes[data[0] % 3];
  const bool exchanged = (data[0] & 0x80) != 0;
  const size_t burst = 1 + data[1] % 64;
  const std::string_view line(reinterpret_cast<const char*>(data + 2), size - 2);

  FuzzPort port(line);
  auto record = InitTransferRecord(&port, 0);
  TransferRecord& r = *record;
  KermitInit(r);
  r.Kermit.ParamsExchanged = exchanged;
  r.Kermit.AgreedCheckType = checkType;
  const uint8_t inForce = exchanged ? checkType : '1';

  // Offset in `line` of the next character the collectors will take.
  const auto consumed = [&] {
    return port.Received() - size_t(r.Kermit.InWritePos - r.Kermit.InReadPos);
  };
  bool inData = false;
  size_t headerEnd = 0;
  while (!port.AllReleased() || HasUnread(r)) {
    port.Release(burst);
    for (;;) {
      if (!inData) {
        CollectHeader(r);
        CheckBounds(r);
        if (r.ProtocolStatus == status::kKermitHeaderPending) break;
        if (r.ProtocolStatus == status::kBadCheck) continue;
        FUZZ_CHECK(r.ProtocolStatus == status::kKermitHeaderReady);
        headerEnd = consumed();
        r.Kermit.HeaderState = 0;
        StartData(r);
        inData = true;
      }
      CollectData(r);
      CheckBounds(r);
      if (r.ProtocolStatus == status::kKermitDataPending) break;
      FUZZ_CHECK(r.ProtocolStatus == status::kKermitPacketReady ||
                 r.ProtocolStatus == status::kBadCheck);
      if (r.ProtocolStatus == status::kKermitPacketReady) {
        VerifyPacket(line, headerEnd, consumed(), r, inForce);
      }
      inData = false;
    }
  }
  return 0;
}
