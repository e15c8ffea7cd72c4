// Whole-transfer comparison: the same 4 MB random binary and 4 MB text files sent into
// `gkermit -r -i` over one pty cable, once by our sender (the real serial port and the
// transfer component) and once by C-Kermit as the sender with the same parameters. Runs
// alternate; each figure is the median of five. Prints wall and CPU seconds and the ratio.
//   usage: transfer_kermit_vs_ckermit [runs]
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/StdUiLoop.h"
#include "link/port/ComPort.h"
#include "support/PtyLink.h"
#include "transfer/TransferProtocol.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Config {
  const char* name;
  uint32_t maxLen;
};

struct Sample {
  double wall = 0;
  double cpu = 0;
  bool ok = false;
};

double Seconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

std::string ReadAll(const fs::path& p) {
  std::string s;
  if (FILE* f = std::fopen(p.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  FILE* f = std::fopen(p.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

bool SameFiles(const fs::path& a, const fs::path& b) {
  for (const auto& entry : fs::directory_iterator(a)) {
    const std::string want = ReadAll(entry.path());
    const std::string got = ReadAll(b / entry.path().filename());
    if (got != want) {
      std::fprintf(stderr, "%s: %zu bytes arrived of %zu\n", entry.path().filename().c_str(),
                   got.size(), want.size());
      return false;
    }
  }
  return true;
}

std::vector<std::string> Receiver(const Config& c) {
  return {"gkermit", "-r", "-i", "-q", "-e", c.maxLen > 94 ? "1024" : "94"};
}

Sample Ours(const Config& c, const fs::path& src, const fs::path& rx) {
  qv::test::PtyLink link;
  qv::test::PeerProcess peer(Receiver(c), link.FarFd(), rx.string());
  if (!peer.AwaitReadingLine(10000)) return {};
  qv::StdUiLoop ui;
  ui.BindToCurrentThread();
  qv::ComPort port(ui, qv::SteadyClock::Instance());
  port.SetDevicePathResolver([&](uint16_t) { return link.NearPath(); });
  port.SetComNumber(1);
  port.SetBaud(115200);
  port.SetOpen(true);
  qv::TransferProtocol proto(ui);
  proto.SetComPort(&port.Engine());
  proto.SetProtocolType(qv::ProtocolKind::ptKermit);
  proto.SetUpcaseFileNames(false);
  proto.SetKermitMaxLen(c.maxLen);
  proto.SetFileMask(src.string() + "/*.*");
  bool done = false;
  int code = 1;
  proto.OnProtocolFinish = [&](qv::TransferProtocol&, int e) {
    done = true;
    code = e;
  };
  clockid_t pumpClock;
  pthread_getcpuclockid(link.PumpThread(), &pumpClock);
  const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID) - Seconds(pumpClock);
  const auto t0 = std::chrono::steady_clock::now();
  proto.StartSending();
  ui.RunUntil([&] { return done; }, 600s);
  const auto t1 = std::chrono::steady_clock::now();
  const double cpu1 = Seconds(CLOCK_PROCESS_CPUTIME_ID) - Seconds(pumpClock);
  const int status = peer.Wait(20000);
  return {std::chrono::duration<double>(t1 - t0).count(), cpu1 - cpu0,
          done && code == 0 && status == 0};
}

Sample CKermit(const Config& c, const fs::path& src, const fs::path& rx) {
  qv::test::PtyLink link;
  qv::test::PeerProcess peer(Receiver(c), link.FarFd(), rx.string());
  if (!peer.AwaitReadingLine(10000)) return {};
  const std::string commands =
      "set line " + link.NearPath() +
      ", set carrier-watch off, set flow none, set file type binary, set transfer mode manual, set "
      "file patterns off, set streaming off"
      ", set attributes off, set window 1, set block-check 1, set send packet-length " +
      std::to_string(c.maxLen) + ", cd " + src.string() + ", send *, exit";
  rusage before{}, after{};
  getrusage(RUSAGE_CHILDREN, &before);
  const auto t0 = std::chrono::steady_clock::now();
  qv::test::PeerProcess sender({"kermit", "-Y", "-B", "-C", commands}, -1, src.string());
  const int sent = sender.Wait(600000);
  const auto t1 = std::chrono::steady_clock::now();
  getrusage(RUSAGE_CHILDREN, &after);  // the sender alone: the receiver is not reaped yet
  const int status = peer.Wait(20000);
  auto cpu = [](const rusage& r) {
    return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec +
           r.ru_stime.tv_usec / 1e6;
  };
  return {std::chrono::duration<double>(t1 - t0).count(), cpu(after) - cpu(before),
          sent == 0 && status == 0};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  const fs::path root = fs::temp_directory_path() / ("qv-kermit-bench-" + std::to_string(getpid()));
  const fs::path src = root / "src";
  fs::create_directories(src);
  std::string random(4u << 20, '\0');
  std::mt19937 rng(42);
  for (char& ch : random) ch = static_cast<char>(rng());
  const std::string line = "0001234;ARTICOLO DI PROVA  ;   12;2026-12-15;Magazzino A\r\n";
  std::string text;
  while (text.size() < (4u << 20)) text += line;
  text.resize(4u << 20);
  WriteAll(src / "random.bin", random);
  WriteAll(src / "text.txt", text);

  std::printf("%-28s %10s %10s %10s %10s %8s %8s\n", "config (8 MB per run)", "ours wall",
              "ours cpu", "ck wall", "ck cpu", "wall x", "cpu x");
  for (const Config& c :
       {Config{"(a) 80-char, 1 slot, chk 1", 80}, Config{"(b) 1024-char long packets", 1024}}) {
    std::vector<double> ow, oc, cw, cc;
    bool ok = true;
    for (int i = 0; i < runs; ++i) {
      for (int which = 0; which < 2; ++which) {
        const fs::path rx = root / ("rx" + std::to_string(i) + std::to_string(which));
        fs::create_directories(rx);
        const Sample s = which == 0 ? Ours(c, src, rx) : CKermit(c, src, rx);
        const bool good = s.ok && SameFiles(src, rx);
        if (!good) {
          std::fprintf(stderr, "%s run %d by %s: %s\n", c.name, i, which == 0 ? "ours" : "C-Kermit",
                       s.ok ? "files differ" : "transfer failed");
        }
        ok = ok && good;
        (which == 0 ? ow : cw).push_back(s.wall);
        (which == 0 ? oc : cc).push_back(s.cpu);
        fs::remove_all(rx);
      }
    }
    std::printf("%-28s %10.3f %10.3f %10.3f %10.3f %8.2f %8.2f%s\n", c.name, Median(ow), Median(oc),
                Median(cw), Median(cc), Median(ow) / Median(cw), Median(oc) / Median(cc),
                ok ? "" : "  (a run failed or differed)");
  }
  fs::remove_all(root);
  return 0;
}
