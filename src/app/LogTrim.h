#pragma once
// The housekeeping rule of the two log panes: a pane that holds more than 1000 lines at a
// check keeps only its 9 newest. The first check comes 120 s after start, then one every 30 s.
//
//   LinesToDrop(lineCount)   how many lines to delete from the top at a check
#include <chrono>

namespace qv::app {

inline constexpr int kTrimAbove = 1000;
inline constexpr int kKeptAfterTrim = 9;
inline constexpr std::chrono::milliseconds kFirstTrimCheck{120000};
inline constexpr std::chrono::milliseconds kTrimCheckEvery{30000};

constexpr int LinesToDrop(int lineCount) {
  return lineCount > kTrimAbove ? lineCount - kKeptAfterTrim : 0;
}

}  // namespace qv::app
