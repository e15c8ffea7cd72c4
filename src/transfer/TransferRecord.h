#pragma once
// The transfer engine's record: one per transfer component, alive as long as the component,
// serving one transfer at a time. The common part is the framework's (Framework.h), the
// Kermit part the packet layer's, the parameter exchange's and the sender's.
//
// THREAD RULE. Every field is touched only
//   - by the thread that holds Lock (each call of the entry function holds it throughout),
//   - by the UI thread while the dispatcher thread waits on a sent notification, or
//   - while no transfer runs (InProgress 0 and no entry function registered).
// The one exception is InProgress, which the component reads at any time (atomic).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/EnginePort.h"
#include "transfer/KermitTypes.h"
#include "transfer/Notify.h"
#include "transfer/Ticks.h"

namespace qv {

enum class ProtocolKind : uint8_t {
  ptNoProtocol,
  ptXmodem,
  ptXmodemCRC,
  ptXmodem1K,
  ptXmodem1KG,
  ptYmodem,
  ptYmodemG,
  ptZmodem,
  ptKermit,
  ptAscii,
};

enum class BlockCheckKind : uint8_t {
  bcmNone,
  bcmChecksum,
  bcmChecksum2,
  bcmCrc16,
  bcmCrc32,
  bcmCrcK,
};

// Bits of TransferRecord::Options.
namespace option {
inline constexpr uint32_t kIncludeDirectory = 0x01;
inline constexpr uint32_t kHonorDirectory = 0x02;
inline constexpr uint32_t kRTSLowForWrite = 0x04;
inline constexpr uint32_t kAbortNoCarrier = 0x08;
inline constexpr uint32_t kKermitLongPackets = 0x10;
inline constexpr uint32_t kKermitWindows = 0x20;
inline constexpr uint32_t kBP2KTransmit = 0x80;
inline constexpr uint32_t kAsciiSuppressCtrlZ = 0x100;
}  // namespace option

// Bits of the ShowStatus options.
inline constexpr uint16_t kStatusFirst = 1;
inline constexpr uint16_t kStatusLast = 2;

inline constexpr int32_t kReadAheadSize = 8192;

struct TransferRecord;

// The hooks a protocol calls; the framework installs its own routines (Framework.h).
using ShowStatusHook = void (*)(TransferRecord&, uint16_t options);
using LogFileHook = void (*)(TransferRecord&, uint16_t code);
using NextFileHook = bool (*)(TransferRecord&, std::string& name);
using PrepareReadingHook = void (*)(TransferRecord&);
using ReadBlockHook = bool (*)(TransferRecord&, uint8_t* block, int32_t& count);
using FinishReadingHook = void (*)(TransferRecord&);

// The open directory search of the file source: the matching names of the mask's folder,
// listed once when the search starts (sorted, so that every platform sends them in one order).
struct DirectorySearch {
  std::vector<std::string> Names;
  size_t Next = 0;
};

struct TransferRecord {
  // Triggers on the port while a transfer runs; 0 when none.
  TriggerHandle StatusTimer = 0;
  TriggerHandle ReplyTimer = 0;
  TriggerHandle OutFreeTrigger = 0;
  TriggerHandle OutUsedTrigger = 0;
  TriggerHandle CarrierTrigger = 0;

  std::shared_ptr<NotifyWindow> Notify;  // the component's hidden window, or none
  EnginePort* Port = nullptr;
  const Clock* TickClock = &SteadyClock::Instance();

  ProtocolKind ProtocolType = ProtocolKind::ptNoProtocol;
  BlockCheckKind CheckMethod = BlockCheckKind::bcmNone;
  uint32_t HandshakeRetry = 10;
  uint32_t HandshakeWait = 182;  // ticks
  int32_t BlockLen = 128;
  int32_t BlockNum = 0;
  uint32_t Options = 0;
  uint32_t TransmitTimeout = 1092;  // ticks
  uint32_t FinishWait = 0;          // ticks; unused by the Kermit sender
  int32_t ProtocolStatus = 0;
  int32_t ErrorCode = 0;
  std::string ErrorDetail;  // what an internal fault said (kTransferInternal); else empty
  int64_t FileSize = 0;
  int64_t FileDate = 0;  // seconds since the epoch
  uint32_t RunningCheck = 0;
  std::vector<uint8_t> DataBlock;
  EngineHandler EntryFunction = nullptr;
  std::mutex Lock;
  bool ForceStatus = false;
  std::atomic<int32_t> InProgress{0};
  int32_t BlockErrors = 0;
  int32_t TotalErrors = 0;
  int32_t CharsPerSecond = 0;
  uint32_t Overhead = 0;         // bytes per block
  uint32_t TurnDelay = 0;        // ms per block
  uint32_t StatusInterval = 10;  // ticks
  int32_t SavedStatus = 0;
  int64_t BytesRemaining = 0;
  int64_t BytesTransferred = 0;
  int32_t ElapsedTicks = 0;
  TimerRecord ElapsedTimer;

  // File source: the read-ahead window over WorkFile.
  bool ReadAheadEof = false;
  bool WorkFileOpen = false;
  int64_t ReadAheadStart = 0;
  int64_t ReadAheadEnd = 0;
  int64_t LastReadOffset = 0;
  int64_t FileOffset = 0;
  int64_t FileDataEnd = 0;
  std::vector<uint8_t> ReadAheadBuffer;
  bool UpcaseFileNames = true;
  bool FindFirstPending = false;
  std::string PathName;
  std::string FileMask = "*.*";
  DirectorySearch SearchRec;
  bool Searching = false;
  int WorkFile = -1;  // file descriptor while WorkFileOpen

  ShowStatusHook ShowStatus = nullptr;
  LogFileHook LogFile = nullptr;
  NextFileHook NextFile = nullptr;
  PrepareReadingHook PrepareReading = nullptr;
  ReadBlockHook ReadBlock = nullptr;
  FinishReadingHook FinishReading = nullptr;

  KermitPart Kermit;
};

}  // namespace qv
