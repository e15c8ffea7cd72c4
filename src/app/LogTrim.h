#pragma once
// The housekeeping rule of the two log panes: a pane that holds more than 1000 lines at a
// check keeps only its 9 newest. The first check comes 120 s after start, then one every 30 s.
// Between two checks a pane holds at most kPaneMostLines lines: a line written past that drops
// the oldest, down to kPaneLinesAfterFlood. Lines that flooded in between two checks would
// otherwise stay in memory until the check, and deleting hundreds of thousands of lines at once
// freezes the window for seconds. They go in batches because each deletion at the top makes
// the pane measure every line it holds again; one line at a time would cost that per line.
//
//   LinesToDrop(lineCount)          how many lines to delete from the top at a check
//   LinesToDropOnWrite(lineCount)   how many to delete from the top after a line was written
#include <chrono>

namespace qv::app {

inline constexpr int kTrimAbove = 1000;
inline constexpr int kKeptAfterTrim = 9;
inline constexpr int kPaneMostLines = 2000;
inline constexpr int kPaneLinesAfterFlood = 1500;
inline constexpr std::chrono::milliseconds kFirstTrimCheck{120000};
inline constexpr std::chrono::milliseconds kTrimCheckEvery{30000};

constexpr int LinesToDrop(int lineCount) {
  return lineCount > kTrimAbove ? lineCount - kKeptAfterTrim : 0;
}

constexpr int LinesToDropOnWrite(int lineCount) {
  return lineCount > kPaneMostLines ? lineCount - kPaneLinesAfterFlood : 0;
}

}  // namespace qv::app
