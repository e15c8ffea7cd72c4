// Turnaround and idle cost of the serial port over a pseudo-terminal.
//
// Turnaround: a peer thread on the master answers every character at once. The port sends
// one character, and the time until its answer reaches (a) an engine handler on the
// dispatcher thread and (b) OnTriggerAvail on the UI thread is measured, one round trip after
// another. Idle: the CPU time the process spends with one open port and nothing happening,
// and with a far end that hung up while the UI thread has not yet closed the port.
//
// Usage: port_bench [round trips, default 10000] [idle seconds, default 10]
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "common/Clock.h"
#include "common/EnginePort.h"
#include "common/StdUiLoop.h"
#include "link/port/ComPort.h"
#include "support/PtyPair.h"

namespace {

using Clock = std::chrono::steady_clock;

// Answers every byte the port sends until the stop flag is set or the line fails. It works
// through the pair's own calls, so the same peer runs on a pty master and on a COM port.
class EchoPeer {
 public:
  explicit EchoPeer(const qv::test::PtyPair& pty) : pty_(pty), thread_([this] { Run(); }) {}
  ~EchoPeer() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    try {
      while (!stop_) {
        const std::string got = pty_.ReadExactly(1, 50);
        if (!got.empty()) pty_.Write(got);
      }
    } catch (const std::exception&) {
      // The line went away: nothing more to answer.
    }
  }

  const qv::test::PtyPair& pty_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Figures {
  double p50us;
  double p99us;
  double maxUs;
};

Figures Summarise(std::vector<double>& us) {
  std::sort(us.begin(), us.end());
  auto at = [&](double q) {
    return us[static_cast<size_t>(q * static_cast<double>(us.size() - 1))];
  };
  return {at(0.50), at(0.99), us.back()};
}

// Round trips measured in an engine handler: the handler reads the answer, takes the time,
// and sends the next character from the dispatcher thread.
struct EngineBench {
  static inline qv::ComPort* port = nullptr;
  static inline std::vector<double>* samples = nullptr;
  static inline size_t wanted = 0;
  static inline Clock::time_point sentAt;
  static inline std::atomic<bool> done{false};

  static void Handler(uint32_t message, uint32_t, uint32_t argument) {
    if (message != qv::kDataAvailableMsg) return;
    qv::EnginePort* engine = qv::FindEnginePort(static_cast<uint16_t>(argument >> 16));
    while (engine->CharsWaiting()) engine->ReadChar();
    samples->push_back(std::chrono::duration<double, std::micro>(Clock::now() - sentAt).count());
    if (samples->size() == wanted) {
      done = true;
      return;
    }
    sentAt = Clock::now();
    engine->SendChar('k');
  }
};

Figures MeasureEngine(size_t roundTrips) {
  qv::StdUiLoop loop;
  loop.BindToCurrentThread();
  qv::test::PtyPair pty;
  qv::ComPort port(loop, qv::SteadyClock::Instance());
  port.SetDevicePathResolver([&](uint16_t) { return pty.SlavePath(); });
  port.SetBaud(115200);
  port.SetOpen(true);
  EchoPeer peer(pty);

  std::vector<double> samples;
  samples.reserve(roundTrips);
  EngineBench::port = &port;
  EngineBench::samples = &samples;
  EngineBench::wanted = roundTrips;
  port.Engine().SetReceiveThreshold(1);
  port.Engine().AddEngineHandler(EngineBench::Handler);
  EngineBench::sentAt = Clock::now();
  port.SendChar('k');
  // The UI consumer's notices pile up meanwhile; they are drained here as the app would.
  loop.RunUntil([] { return EngineBench::done.load(); }, std::chrono::minutes(2));
  port.Engine().RemoveEngineHandler(EngineBench::Handler);
  return Summarise(samples);
}

Figures MeasureUi(size_t roundTrips) {
  qv::StdUiLoop loop;
  loop.BindToCurrentThread();
  qv::test::PtyPair pty;
  qv::ComPort port(loop, qv::SteadyClock::Instance());
  port.SetDevicePathResolver([&](uint16_t) { return pty.SlavePath(); });
  port.SetBaud(115200);
  port.SetOpen(true);
  EchoPeer peer(pty);

  std::vector<double> samples;
  samples.reserve(roundTrips);
  Clock::time_point sentAt;
  port.SetOnTriggerAvail([&](uint16_t) {
    while (port.CharsWaitingForUi() > 0) port.ReadChar();
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sentAt).count());
    if (samples.size() == roundTrips) return;
    sentAt = Clock::now();
    port.SendChar('o');
  });
  sentAt = Clock::now();
  port.SendChar('o');
  loop.RunUntil([&] { return samples.size() == roundTrips; }, std::chrono::minutes(2));
  return Summarise(samples);
}

double ProcessCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double MeasureIdlePercent(int seconds) {
  qv::StdUiLoop loop;
  loop.BindToCurrentThread();
  qv::test::PtyPair pty;
  qv::ComPort port(loop, qv::SteadyClock::Instance());
  port.SetDevicePathResolver([&](uint16_t) { return pty.SlavePath(); });
  port.SetOpen(true);
  const double before = ProcessCpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double used = ProcessCpuSeconds() - before;
  return 100.0 * used / seconds;
}

// The CPU share while the far end has hung up and the UI thread has not yet taken the notice
// (it is busy elsewhere): the dispatcher must wait quietly, not spin on the dead device.
double MeasureHungUpPercent(int seconds) {
  qv::StdUiLoop loop;
  loop.BindToCurrentThread();
  qv::test::PtyPair pty;
  qv::ComPort port(loop, qv::SteadyClock::Instance());
  port.SetDevicePathResolver([&](uint16_t) { return pty.SlavePath(); });
  port.SetOpen(true);
  pty.CloseMaster();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double before = ProcessCpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double used = ProcessCpuSeconds() - before;
  loop.ProcessPending();
  if (port.Open()) std::fprintf(stderr, "the port did not close itself after the hang-up\n");
  return 100.0 * used / seconds;
}

void Print(const char* what, size_t n, const Figures& f) {
  std::printf("%-34s n=%zu  p50=%.1f us  p99=%.1f us  max=%.1f us\n", what, n, f.p50us, f.p99us,
              f.maxUs);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t roundTrips = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
  const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
  if (roundTrips == 0 || idleSeconds <= 0) {
    std::fprintf(stderr, "usage: port_bench [round trips > 0] [idle seconds > 0]\n");
    return 2;
  }
  Print("write -> engine handler", roundTrips, MeasureEngine(roundTrips));
  Print("write -> OnTriggerAvail", roundTrips, MeasureUi(roundTrips));
  std::printf("idle open port, %d s: %.3f %% of one core\n", idleSeconds,
              MeasureIdlePercent(idleSeconds));
  std::printf("far end hung up, notice not yet taken, %d s: %.3f %% of one core\n", idleSeconds,
              MeasureHungUpPercent(idleSeconds));
  return 0;
}
