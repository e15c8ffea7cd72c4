// ApplyPeerParams on arbitrary Send-Init acknowledgements, then the data packets the sender
// would build under the agreed parameters.
//
// Input: byte 0 selects our options (bit 0 long packets, bit 1 sliding windows, bits 2-3 the
// check type), bytes 1-2 the long length asked for, byte 3 the window size asked for, byte 4
// the length of the acknowledgement's data field, which follows; the rest is file data.
//
// Invariants: the window table has 1..27 slots of BlockLen bytes and BlockLen fits the packet
// buffer; every data packet fits its window slot, stays within the agreed packet length, and
// makes progress; and the file bytes decode back from the data fields unchanged, so that the
// agreed prefixes never make two different bytes look alike to the receiver.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "FuzzPort.h"
#include "common/ErrorCodes.h"
#include "transfer/Framework.h"
#include "transfer/KermitPacket.h"
#include "transfer/KermitParams.h"
#include "transfer/KermitSender.h"

namespace qv::fuzz {
namespace {

// The receiving side's decoding of a data field, as the protocol defines it; a field that
// ends inside a prefixed sequence is a fault of the encoder.
std::string Decode(std::string_view field, const KermitPart& k) {
  const KermitParams& p = k.OwnParams;
  std::string out;
  size_t at = 0;
  const auto next = [&]() -> uint8_t {
    FUZZ_CHECK(at < field.size());
    return static_cast<uint8_t>(field[at++]);
  };
  while (at < field.size()) {
    uint8_t c = next();
    uint32_t count = 1;
    if (k.RepeatPrefixOn && c == p.RepeatPrefix) {
      count = static_cast<uint8_t>(next() - 32);
      c = next();
    }
    uint8_t high = 0;
    if (k.HibitPrefixOn && c == p.HibitPrefix) {
      high = 128;
      c = next();
    }
    if (c == p.CtlPrefix) {
      c = next();
      const uint8_t low = c & 127;
      const bool literal = low == p.CtlPrefix || (k.HibitPrefixOn && low == p.HibitPrefix) ||
                           (k.RepeatPrefixOn && low == p.RepeatPrefix);
      if (!literal) c ^= 64;
    }
    out.append(count, static_cast<char>(c | high));
  }
  return out;
}

}  // namespace
}  // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  using namespace qv::fuzz;
  if (size < 5) return 0;
  FuzzPort port({});
  auto record = InitTransferRecord(&port, 0);
  TransferRecord& r = *record;
  KermitInit(r);
  if ((data[0] & 1) != 0) FUZZ_CHECK(KermitSetLongLen(r, 95 + (data[1] << 8 | data[2]) % 930) == 0);
  if ((data[0] & 2) != 0) FUZZ_CHECK(KermitSetWindows(r, data[3] % 28) == 0);
  static constexpr uint8_t kTypes[] = {'1', '1', '2', '3'};
  FUZZ_CHECK(KermitSetCheckType(r, kTypes[(data[0] >> 2) & 3]) == 0);

  const size_t fieldLen = std::min<size_t>(data[4], size - 5);
  std::copy(data + 5, data + 5 + fieldLen, r.DataBlock.begin());
  r.Kermit.RxDataCount = static_cast<int32_t>(fieldLen);
  ApplyPeerParams(r);
  r.Kermit.ParamsExchanged = true;

  KermitPart& k = r.Kermit;
  FUZZ_CHECK(k.WindowCount >= 1 && k.WindowCount <= kKermitMaxSlots);
  FUZZ_CHECK(r.BlockLen >= 1 && r.BlockLen <= kKermitMaxData);
  FUZZ_CHECK(k.WindowBuf.size() == size_t(k.WindowCount) * size_t(r.BlockLen));
  FUZZ_CHECK(r.DataBlock.size() == size_t(kKermitMaxData));

  // The file: what is left of the input, at most one read-ahead buffer.
  const uint8_t* file = data + 5 + fieldLen;
  const size_t fileLen = std::min<size_t>(size - 5 - fieldLen, kKermitFileBufSize);
  std::copy(file, file + fileLen, k.FileBuf.begin());
  k.FileBufCount = static_cast<int32_t>(fileLen);
  k.FileBufPos = 0;
  k.FileEof = true;

  const int checkLen = CheckLength(CheckTypeInForce(k));
  const int32_t agreedMax = k.LongPacketsOn ? int32_t(k.OwnParams.LongMaxLen) : k.OwnParams.MaxLen;
  std::string fields;
  for (;;) {
    const int32_t before = k.FileBufPos;
    FillDataPacket(r);
    if (r.ProtocolStatus == status::kEndOfFile) break;
    FUZZ_CHECK(k.FileBufPos > before);
    FUZZ_CHECK(k.TxDataLen >= 1 && k.TxDataLen <= r.BlockLen);
    // The protocol's smallest packet (10) is allowed even to a receiver that asks for less.
    FUZZ_CHECK(2 + k.TxDataLen + checkLen <= std::max(agreedMax, 10));
    fields.append(reinterpret_cast<const char*>(r.DataBlock.data()), k.TxDataLen);
    if (k.FileBufPos >= k.FileBufCount) break;
  }
  FUZZ_CHECK(Decode(fields, k) == std::string(reinterpret_cast<const char*>(file), fileLen));
  return 0;
}
