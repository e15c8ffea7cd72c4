// An X client of its own process that receives typed text, so that a test can make it slow
// to read (stopping and resuming it) while another process types.
//
//   x_text_reader COUNT TIMEOUT_MS   prints "ready" once it holds the keyboard, then the
//                                    Windows-1252 text of COUNT characters (or what arrived
//                                    until the time-out), and exits
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/XTextSink.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: x_text_reader COUNT TIMEOUT_MS\n");
    return 2;
  }
  std::string error;
  auto sink = qv::test::XTextSink::Open(error);
  if (!sink) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  const std::string text = sink->Receive(std::strtoul(argv[1], nullptr, 10),
                                         std::chrono::milliseconds(std::atol(argv[2])));
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
