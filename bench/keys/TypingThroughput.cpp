// Typing throughput: 5,000 characters of mixed text typed one by one with no pause between
// them (Intercar 0), into an X client of our own. Prints characters per second and how many
// characters were lost or arrived out of order; exits 1 when any was.
//
//   keys_typing_bench [count] [off-layout]   DISPLAY must name the X server to type into;
//                                            "off-layout" types every printable byte above
//                                            127 in turn instead, most of which the layout
//                                            lacks: the cost of waiting for spare keys
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "OffLayoutText.h"
#include "XTextSink.h"
#include "keys/Keystrokes.h"
#include "keys/SystemKeyboard.h"

namespace {

// Letters, digits, punctuation, Enter, Tab, accented letters and signs (some of which the
// US layout lacks, so the spare-key path is part of the mix).
std::string MixedText(std::size_t count) {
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
std::size_t InOrder(const std::string& sent, const std::string& received) {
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

}  // namespace

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 5000;
  std::string error;
  const bool offLayout = argc > 2 && std::string(argv[2]) == "off-layout";
  const std::string text = offLayout ? qv::test::OffLayoutText(count) : MixedText(count);
  // The receiving client reads as the characters come, in a process of its own, as an
  // application does: one that read only at the end would see spare keys bound anew since.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return 2;
  const pid_t reader = fork();
  if (reader == 0) {
    close(pipeFds[0]);
    auto sink = qv::test::XTextSink::Open(error);
    if (!sink) {
      std::fprintf(stderr, "no X client: %s\n", error.c_str());
      _exit(2);
    }
    (void)!write(pipeFds[1], "r", 1);
    const std::string got = sink->Receive(text.size(), std::chrono::seconds(120));
    (void)!write(pipeFds[1], got.data(), got.size());
    _exit(0);
  }
  close(pipeFds[1]);
  char ready = 0;
  if (read(pipeFds[0], &ready, 1) != 1) return 2;
  auto keyboard = qv::OpenSystemKeyboard();
  if (!keyboard.api) {
    std::fprintf(stderr, "%s\n", keyboard.error.c_str());
    return 2;
  }

  const auto start = Clock::now();
  for (char c : text) qv::TypeText(*keyboard.api, std::string_view(&c, 1));
  const auto queued = Clock::now();
  std::string received;
  char chunk[4096];
  for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) received.append(chunk, n);
  waitpid(reader, nullptr, 0);
  const auto delivered = Clock::now();

  const double seconds = std::chrono::duration<double>(delivered - start).count();
  const double queueSeconds = std::chrono::duration<double>(queued - start).count();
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
