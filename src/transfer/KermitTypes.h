#pragma once
// The Kermit part of the transfer record: the parameter block, the window slot, the sender's
// states and the fields the packet layer, the parameter exchange and the sender share.
// Thread: as the record that holds it (TransferRecord.h).
#include <array>
#include <cstdint>
#include <vector>

namespace qv {

inline constexpr int kKermitMaxSlots = 27;
inline constexpr int kKermitMaxData = 1024;  // DataBlock, and the longest data field read
inline constexpr int kKermitFileBufSize = 1024;
inline constexpr int kKermitInBufSize = 4096;
inline constexpr int kKermitInBufCompactAt = 2048;
inline constexpr int kKermitMaxShortLen = 94;
inline constexpr int kKermitMaxLongLen = 1024;
inline constexpr int kKermitMaxEncoded = 5;  // one file byte with its run: at most five characters

inline constexpr uint8_t kKermitMark = 1;

// Capability bits of the Send-Init CAPAS field.
inline constexpr uint8_t kCapLongPackets = 2;
inline constexpr uint8_t kCapWindows = 4;

struct KermitParams {
  uint8_t MaxLen = 80;
  uint8_t TimeoutSecs = 5;
  uint8_t PadCount = 0;
  uint8_t PadChar = 0;
  uint8_t Terminator = 13;
  uint8_t CtlPrefix = '#';
  uint8_t HibitPrefix = 'Y';
  uint8_t CheckType = '1';
  uint8_t RepeatPrefix = '~';
  uint8_t Capabilities = 0;
  uint8_t WindowSize = 0;
  uint32_t LongMaxLen = 0;

  static KermitParams OwnDefaults() { return {}; }
  static KermitParams PeerDefaults() {
    KermitParams p;
    p.HibitPrefix = ' ';
    p.RepeatPrefix = ' ';
    return p;
  }
};

struct WindowSlot {
  int32_t DataLen = 0;
  int32_t Seq = -1;  // -1: never filled since the current file began
  bool InUse = false;
  int32_t Retries = 0;
};

// Sender states, in the protocol's order.
enum class KermitState : uint8_t {
  tkInit,
  tkInitReply,
  tkCollInit,
  tkOpenFile,
  tkSendFile,
  tkFileReply,
  tkCollFile,
  tkCheckTable,
  tkSendData,
  tkBlockReply,
  tkCollBlock,
  tkSendEof,
  tkEofReply,
  tkCollectEof,
  tkSendBreak,
  tkBreakReply,
  tkCollBreak,
  tkComplete,
  tkWaitCancel,
  tkError,
  tkDone,
};

// The encodings of single bytes under the current prefixes, built from EncodeByte and kept
// until a prefix or a prefixing switch changes (Key).
struct ByteEncodings {
  uint64_t Key = ~uint64_t{0};
  std::array<std::array<uint8_t, 4>, 256> Chars{};
  std::array<uint8_t, 256> Length{};
};

struct KermitPart {
  KermitParams OwnParams;
  KermitParams PeerParams = KermitParams::PeerDefaults();
  KermitState State = KermitState::tkDone;
  uint8_t RxType = ' ';
  uint8_t HeaderState = 0;
  uint8_t DataState = 0;
  bool ParamsExchanged = false;
  uint8_t AgreedCheckType = '1';  // the block check both sides use once ParamsExchanged
  bool LongPacketsOn = false;
  bool HibitPrefixOn = false;
  bool RepeatPrefixOn = false;
  int32_t TxDataLen = 0;
  int32_t RxDataLen = 0;
  int32_t RxDataCount = 0;
  int32_t RxSeq = 0;
  int32_t LastTxSeq = 0;
  int32_t RepeatThreshold = 4;
  uint32_t CrcAccum = 0;
  uint32_t SwcTurnDelay = 0;

  // Input buffer: characters [InReadPos, InWritePos) are unread.
  std::vector<uint8_t> InBuf;
  int32_t InReadPos = 0;
  int32_t InWritePos = 0;

  // File data read ahead for the sender; FileBufPos is 0-based, the next byte to encode.
  std::vector<uint8_t> FileBuf;
  int32_t FileBufCount = 0;
  int32_t FileBufPos = 0;
  bool FileEof = false;
  bool FileOpen = false;

  int32_t WindowCount = 1;
  std::array<WindowSlot, kKermitMaxSlots> Slots{};  // slot n is Slots[n - 1]
  int32_t CurrentSlot = 1;
  int32_t SendSlot = 1;
  std::vector<uint8_t> WindowBuf;  // WindowCount stretches of BlockLen bytes

  int32_t RxDataPos = 0;  // 0-based position of the next data character in DataBlock
  uint8_t CheckInUse = '1';
  std::array<uint8_t, 3> RxCheck{};
  bool LongHeader = false;
  uint32_t HeaderSum = 0;
  uint32_t SavedChecksum = 0;
  uint32_t SavedCrc = 0;
  ByteEncodings Encodings;
};

}  // namespace qv
