#pragma once
// What the transfer status window shows, as texts, from the transfer component's read-only
// values. The window only places these texts; every rule of the display lives here.
//
//   DisplayFileName(path)        name part after the last separator, cut to 18 characters + "..."
//                                (UTF-8 characters, as the file system names them)
//   MinutesSeconds(seconds)      "m:ss" right-aligned in 6 characters (negative counts as 0)
//   FormatTransferStatus(f)      every figure of the display, from one snapshot of values
//
// Thread: pure functions, any thread.
#include <cstdint>
#include <string>

namespace qv::app {

// One snapshot of the component's values, taken on the UI thread while it fills the window.
struct TransferFigures {
  std::string protocolName;  // "Kermit", "None"
  std::string checkName;     // "Checksum", "Crc16", ...
  std::string fileName;      // the component's FileName (full path)
  int64_t fileSize = 0;
  int64_t blockLen = 0;
  int64_t bytesTransferred = 0;
  int64_t bytesRemaining = 0;
  int64_t blockErrors = 0;
  int64_t totalErrors = 0;
  int64_t elapsedTicks = 0;
  int64_t lineBitsPerSecond = 0;  // the record's chars a second x 10
  int64_t estimateSeconds = 0;    // estimate for the whole file
  int64_t elapsedSeconds = 0;     // elapsed ticks in seconds
  int64_t remainingSeconds = 0;   // estimate for the bytes remaining
  int64_t windowsInUse = 0;
  std::string statusMessage;  // cp1252 bytes
};

struct TransferStatusText {
  std::string protocol, check, fileName;
  std::string fileSize, blockSize, totalBlocks;
  std::string bytesTransferred, bytesRemaining;
  std::string blocksTransferred, blocksRemaining;
  std::string blockErrors, totalErrors;
  std::string estimatedTime, elapsedTime, remainingTime;
  std::string throughput, efficiency, windows, statusMessage;
  int progressPercent = 0;  // 0 to 100
};

std::string DisplayFileName(const std::string& path);
std::string MinutesSeconds(int64_t seconds);
TransferStatusText FormatTransferStatus(const TransferFigures& figures);

}  // namespace qv::app
