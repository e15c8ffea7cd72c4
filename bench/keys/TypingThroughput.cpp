// Typing throughput: 5,000 characters of mixed text typed one by one with no pause between
// them (Intercar 0), into an X client of our own. Prints characters per second and how many
// characters were lost or arrived out of order; exits 1 when any was.
//
//   keys_typing_bench [count]      DISPLAY must name the X server to type into
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TypingMix.h"
#include "XTextSink.h"
#include "keys/Keystrokes.h"
#include "keys/SystemKeyboard.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 5000;
  std::string error;
  auto sink = qv::test::XTextSink::Open(error);
  if (!sink) {
    std::fprintf(stderr, "no X client: %s\n", error.c_str());
    return 2;
  }
  auto keyboard = qv::OpenSystemKeyboard();
  if (!keyboard.api) {
    std::fprintf(stderr, "%s\n", keyboard.error.c_str());
    return 2;
  }
  const std::string text = qv::bench::MixedText(count);

  const auto start = Clock::now();
  for (char c : text) qv::TypeText(*keyboard.api, std::string_view(&c, 1));
  const auto queued = Clock::now();
  const std::string received = sink->Receive(text.size(), std::chrono::seconds(120));
  const auto delivered = Clock::now();

  const double seconds = std::chrono::duration<double>(delivered - start).count();
  const double queueSeconds = std::chrono::duration<double>(queued - start).count();
  const std::size_t inOrder = qv::bench::InOrder(text, received);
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
