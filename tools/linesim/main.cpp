// qv-linesim: a simulated serial cable between two pseudo-terminals, for running the program
// and the terminal simulator (or any two serial programs) against each other with no hardware.
#include <sys/signalfd.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "lineio/Args.h"
#include "linesim/Cable.h"

namespace {

constexpr const char* kUsage = R"(usage: qv-linesim [options]
Joins two new pseudo-terminals, end A and end B, into a simulated serial cable and prints
"A <device>" and "B <device>" on its first two lines. Runs until SIGTERM, SIGINT or SIGHUP,
then prints what it carried; SIGUSR1 prints the same at once. SIGUSR2 unplugs end A (its
pair and link go away; bytes on their way to it, and what end B sends meanwhile, are lost) and
prints "A unplugged"; the next SIGUSR2 plugs a new pair in under --link-a and prints
"A <device>".
  --baud N            line speed in bits per second (default 9600)
  --parity WORD       none|even|odd|mark|space (default none)
  --data-bits N       5..8 (default 8)
  --stop-bits N       1 or 2 (default 1); a character takes 1 + data + parity + stop bits
  --latency-ms X      one-way delay added to every character (default 0)
  --error-rate X      chance that a character arrives with one bit flipped (default 0)
  --drop-rate X       chance that a character is lost (default 0)
  --seed N            noise seed; the same seed and input damage the same characters (default 1)
  --link-a PATH       make PATH a symlink to end A (an existing symlink is replaced)
  --link-b PATH       the same for end B
  --report-every S    also print the counts every S seconds
  --capture PATH      record when every byte reached the far end (format: linesim/Capture.h)
)";

qvtools::CableOptions ParseOptions(int argc, char** argv) {
  qvtools::CableOptions options;
  qvtools::Args args(argc, argv,
                     {{"latency-ms", true},
                      {"error-rate", true},
                      {"drop-rate", true},
                      {"seed", true},
                      {"link-a", true},
                      {"link-b", true},
                      {"capture", true},
                      {"report-every", true}});
  while (args.More()) {
    const std::string option = args.Next();
    if (args.LineOption(option, options.line)) continue;
    if (option == "--latency-ms") {
      options.latency =
          std::chrono::microseconds(static_cast<long long>(args.Real(0, 60000) * 1000));
    } else if (option == "--error-rate") {
      options.noise.errorRate = args.Real(0, 1);
    } else if (option == "--drop-rate") {
      options.noise.dropRate = args.Real(0, 1);
    } else if (option == "--seed") {
      options.seed = static_cast<uint64_t>(args.Int(0, INT64_MAX));
    } else if (option == "--link-a") {
      options.linkA = args.Value();
    } else if (option == "--link-b") {
      options.linkB = args.Value();
    } else if (option == "--capture") {
      options.capturePath = args.Value();
    } else if (option == "--report-every") {
      options.reportEvery =
          std::chrono::milliseconds(static_cast<long long>(args.Real(0.001, 86400) * 1000));
    } else if (option == "--help") {
      std::cout << kUsage;
      std::exit(0);
    } else {
      throw qvtools::UsageError("unknown option " + option);
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  qvtools::CableOptions options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const qvtools::UsageError& e) {
    std::cerr << "qv-linesim: " << e.what() << "\n" << kUsage;
    return 2;
  }

  // Signals arrive as readable data in the cable's poll loop, never as interruptions.
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2}) sigaddset(&signals, s);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
  if (signalFd < 0) {
    std::perror("qv-linesim: signalfd");
    return 1;
  }

  try {
    qvtools::Cable cable(options);
    std::cout << "A " << cable.End(0).SlavePath() << "\nB " << cable.End(1).SlavePath()
              << std::endl;
    cable.Run(signalFd, std::cout);
    std::cout << cable.Report() << std::flush;
  } catch (const qvtools::LineError& e) {
    std::cerr << "qv-linesim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
