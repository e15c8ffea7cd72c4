#include "app/TransferStatusText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/OsFiles.h"

namespace qv::app {

namespace {

constexpr size_t kShownNameLength = 18;
// The engine counts time in ticks of 55 ms: 18.2 of them a second.
constexpr double kTicksPerSecond = 18.2;

template <typename... Args>
std::string Printf(const char* format, Args... args) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, format, args...);
  return std::string(text, static_cast<size_t>(std::clamp(length, 0, int(sizeof text) - 1)));
}

}  // namespace

std::string DisplayFileName(const std::string& path) {
  const size_t slash = os::LastSeparator(path);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Names are the file system's UTF-8: count characters, never cut one in half.
  size_t characters = 0;
  for (size_t at = 0; at < name.size(); ++at) {
    const bool startsCharacter = (static_cast<unsigned char>(name[at]) & 0xC0) != 0x80;
    if (startsCharacter && ++characters > kShownNameLength) return name.substr(0, at) + "...";
  }
  return name;
}

std::string MinutesSeconds(int64_t seconds) {
  seconds = std::max<int64_t>(seconds, 0);
  return Printf("%6s", Printf("%lld:%02lld", static_cast<long long>(seconds / 60),
                              static_cast<long long>(seconds % 60))
                           .c_str());
}

TransferStatusText FormatTransferStatus(const TransferFigures& f) {
  TransferStatusText text;
  text.protocol = f.protocolName;
  text.check = f.checkName;
  text.fileName = DisplayFileName(f.fileName);
  text.fileSize = std::to_string(f.fileSize);
  text.blockSize = std::to_string(f.blockLen);
  text.totalBlocks = std::to_string(f.blockLen > 0 ? f.fileSize / f.blockLen : 0);
  text.bytesTransferred = std::to_string(f.bytesTransferred);
  text.bytesRemaining = std::to_string(f.bytesRemaining);
  text.blocksTransferred = std::to_string(f.blockLen > 0 ? f.bytesTransferred / f.blockLen : 0);
  text.blocksRemaining =
      std::to_string(f.blockLen > 0 ? (f.bytesRemaining + f.blockLen - 1) / f.blockLen : 0);
  text.blockErrors = std::to_string(f.blockErrors);
  text.totalErrors = std::to_string(f.totalErrors);
  text.estimatedTime = MinutesSeconds(f.estimateSeconds);
  text.elapsedTime = MinutesSeconds(f.elapsedSeconds);
  text.remainingTime = MinutesSeconds(f.remainingSeconds);

  const double cps = f.elapsedTicks > 0
                         ? static_cast<double>(f.bytesTransferred) /
                               (static_cast<double>(f.elapsedTicks) / kTicksPerSecond)
                         : 0.0;
  text.throughput = Printf("%5.0f CPS", cps);
  const double efficiency = f.lineBitsPerSecond > 0
                                ? cps / (static_cast<double>(f.lineBitsPerSecond) / 10.0) * 100.0
                                : 0.0;
  text.efficiency = Printf("%3.0f%%", efficiency);
  text.windows = std::to_string(f.windowsInUse);
  text.statusMessage = f.statusMessage;

  if (f.fileSize > 0) {
    const double percent =
        static_cast<double>(f.bytesTransferred) / static_cast<double>(f.fileSize) * 100.0;
    text.progressPercent = static_cast<int>(std::clamp(std::lround(percent), 0L, 100L));
  }
  return text;
}

}  // namespace qv::app
