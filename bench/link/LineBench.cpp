// The terminal link under load, through a real pseudo-terminal, in "KR418" mode with the data
// file written:
//  1. reply latency: from the write of a data message's ETX on the far end to the "o" read
//     back there, p50/p99 over N records (one at a time, as the terminal sends them);
//  2. sustained load: N records of 1 KB back to back, each waiting for its "o"; records per
//     second, and the data file checked against their concatenation;
//  3. memory: resident set growth after 100 MB of unframed input.
// The UI loop runs on the main thread; the far end is a thread of its own.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/Clock.h"
#include "common/StdUiLoop.h"
#include "common/UiServices.h"
#include "config/AppSettings.h"
#include "link/TerminalLink.h"
#include "support/FarEnd.h"

namespace {

using Clock = std::chrono::steady_clock;

// A window that keeps nothing, so the memory figure is the link's own.
class CountingUi final : public qv::UiServices {
 public:
  void LogStatus(std::string_view) override { ++lines; }
  void LogData(std::string_view) override { ++lines; }
  void ClearLogs() override {}
  void MessageBox(std::string_view text) override {
    std::fprintf(stderr, "box: %.*s\n", int(text.size()), text.data());
  }
  void ShowError(std::string_view text) override {
    std::fprintf(stderr, "error: %.*s\n", int(text.size()), text.data());
  }
  bool AsciiViewTicked() const override { return false; }
  void ShowTransferStatus(bool) override {}
  void Sleep(std::chrono::milliseconds) override {}
  std::atomic<long> lines{0};
};

std::string Frame(const std::string& content) { return "\x02" + content + "\x03"; }

std::string Record(const std::string& data) {
  long sum = 0;
  for (unsigned char c : data) sum += c;
  return Frame("@1" + std::to_string(data.size())) + Frame("@3" + std::to_string(sum)) +
         Frame("@2" + data);
}

// Waits for one reply character from the link.
char AwaitReply(qv::test::FarEnd& far, size_t& seen) {
  if (!far.AwaitReceived(seen + 1, 10000)) return '-';
  return far.Received()[seen++];
}

long RssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * (v.size() - 1))];
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 10000;
  char dirTemplate[] = "/tmp/qv-linebench-XXXXXX";
  const std::string dir = ::mkdtemp(dirTemplate);
  const std::string file = dir + "/dati.txt";

  qv::AppSettings settings;
  settings.Porta = 1;
  settings.BaudRate = 115200;
  settings.DataBits = 8;
  settings.StopBits = 1;
  settings.ControlloFlusso = qv::kFlowNone;
  settings.Modo = qv::kModeKR418;
  settings.NomeFile = file;
  for (int16_t* c : {&settings.Character1, &settings.Character2, &settings.Character3,
                     &settings.Character4, &settings.Character5}) {
    *c = -1;
  }

  qv::test::FarEnd far;
  qv::StdUiLoop loop;
  loop.BindToCurrentThread();
  CountingUi ui;
  qv::TerminalLink link(settings, ui, loop, qv::SteadyClock::Instance(), nullptr, "");
  link.Port().SetDevicePathResolver([&](uint16_t) { return far.SlavePath(); });
  link.OpenConnection();
  if (!link.Port().Open()) return 1;

  std::vector<double> latencyUs;
  double perSecond = 0;
  bool fileOk = false;
  long rssGrowthKb = 0;
  int failures = 0;

  std::thread terminal([&] {
    size_t seen = 0;
    // 1. Latency, short records, the file appended each time.
    for (int i = 0; i < records; ++i) {
      const std::string all = Record("R" + std::to_string(i) + ";\r\n");
      far.Send(all.substr(0, all.size() - 1));
      const auto start = Clock::now();
      far.Send(all.substr(all.size() - 1));
      if (AwaitReply(far, seen) != 'o') ++failures;
      latencyUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    // 2. Sustained load, 1 KB records; the file starts afresh.
    loop.Send(
        [&] {
          if (::truncate(file.c_str(), 0) != 0) ++failures;
        },
        std::chrono::seconds(5));
    std::string expected;
    const auto start = Clock::now();
    for (int i = 0; i < records; ++i) {
      std::string data(1024, static_cast<char>('A' + i % 26));
      data.replace(0, std::to_string(i).size(), std::to_string(i));
      far.Send(Record(data));
      if (AwaitReply(far, seen) != 'o') ++failures;
      expected += data;
    }
    // The last record is written after its "o": let the UI loop finish that event.
    loop.Send([] {}, std::chrono::seconds(5));
    perSecond = records / std::chrono::duration<double>(Clock::now() - start).count();
    fileOk = ReadAll(file) == expected;
    // 3. Memory under 100 MB of input that never opens a message.
    long before = 0;
    loop.Send([&] { before = RssKb(); }, std::chrono::seconds(5));
    const std::string noise(1 << 20, 'N');
    for (int i = 0; i < 100; ++i) far.Send(noise);
    far.Send(Record(""));
    if (AwaitReply(far, seen) != 'o') ++failures;
    loop.Send([&] { rssGrowthKb = RssKb() - before; }, std::chrono::seconds(5));
    loop.Quit();
  });
  loop.Run();
  terminal.join();

  std::printf("reply latency over %d records: p50 %.1f us, p99 %.1f us, max %.1f us\n", records,
              Percentile(latencyUs, 0.5), Percentile(latencyUs, 0.99),
              *std::max_element(latencyUs.begin(), latencyUs.end()));
  std::printf("sustained: %d records of 1 KB: %.0f records/s, data file %s\n", records, perSecond,
              fileOk ? "equal to their concatenation" : "DIFFERENT");
  std::printf("memory: RSS growth after 100 MB of unframed input: %ld kB\n", rssGrowthKb);
  std::printf("replies other than \"o\": %d\n", failures);
  std::remove(file.c_str());
  ::rmdir(dir.c_str());
  return (fileOk && failures == 0) ? 0 : 1;
}
