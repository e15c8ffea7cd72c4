#pragma once
// What the typing benchmarks type, and how they count what arrived.
//
//   MixedText(count)          letters, digits, punctuation, Enter, Tab, accented letters and
//                             signs (some of which the US layout lacks), drawn with a fixed seed
//   InOrder(sent, received)   how many sent characters arrived in order (the longest common
//                             subsequence)
//   ReportTyping(text, received, queueSeconds, seconds)
//                             prints the counts and the speed; 0 when every character arrived
//                             in order, else 1 (the benchmark's exit status)
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace qv::bench {

// Letters, digits, punctuation, Enter, Tab, accented letters and signs (some of which the
// US layout lacks, so the spare-key path is part of the mix).
inline std::string MixedText(std::size_t count) {
  const std::string alphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
      " .,;:-_!?@#$%&/()=+*'\"<>[]{}\\|~^`"
      "\r\t\xE9\xE8\xE0\xF9\xFC\xDF\x80\xA7\xB0\xD1";
  std::mt19937 random(4711);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += alphabet[pick(random)];
  return text;
}

// Length of the longest common subsequence: characters that arrived, in order.
inline std::size_t InOrder(const std::string& sent, const std::string& received) {
  std::vector<std::size_t> row(received.size() + 1, 0);
  for (char s : sent) {
    std::size_t diagonal = 0;
    for (std::size_t j = 1; j <= received.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = s == received[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
      diagonal = above;
    }
  }
  return row.back();
}

// What a typing run prints: counts, the time the typing calls took, the time until everything
// had arrived, and the speed over the latter.
inline int ReportTyping(const std::string& text, const std::string& received, double queueSeconds,
                        double seconds) {
  const std::size_t inOrder = InOrder(text, received);
  const std::size_t lost = text.size() - inOrder;
  const std::size_t misplaced = received.size() - inOrder;
  std::printf("characters typed:        %zu\n", text.size());
  std::printf("characters received:     %zu\n", received.size());
  std::printf("typing calls took:       %.3f s\n", queueSeconds);
  std::printf("all received after:      %.3f s\n", seconds);
  std::printf("characters per second:   %.0f\n", static_cast<double>(text.size()) / seconds);
  std::printf("lost:                    %zu\n", lost);
  std::printf("extra or out of order:   %zu\n", misplaced);
  return lost == 0 && misplaced == 0 ? 0 : 1;
}

}  // namespace qv::bench
