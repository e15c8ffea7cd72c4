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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TypingMix.h"
#include "keys/Keystrokes.h"
#include "keys/SystemKeyboard.h"
#include "support/OffLayoutText.h"
#include "support/XTextSink.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 5000;
  std::string error;
  const bool offLayout = argc > 2 && std::string(argv[2]) == "off-layout";
  const std::string text = offLayout ? qv::test::OffLayoutText(count) : qv::bench::MixedText(count);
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

  return qv::bench::ReportTyping(text, received,
                                 std::chrono::duration<double>(queued - start).count(),
                                 std::chrono::duration<double>(delivered - start).count());
}
