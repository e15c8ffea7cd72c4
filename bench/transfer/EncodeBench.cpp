// Encoding and packetising throughput: the data packets of 16 MB of random binary and of
// 16 MB of text, written to a port that discards them. Reported as MB/s of file data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "NullPort.h"
#include "common/ErrorCodes.h"
#include "transfer/Framework.h"
#include "transfer/KermitPacket.h"
#include "transfer/KermitParams.h"
#include "transfer/KermitSender.h"

namespace {

constexpr size_t kFileSize = 16u << 20;

const std::vector<uint8_t>& RandomData() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d(kFileSize);
    std::mt19937 rng(1);
    for (auto& b : d) b = static_cast<uint8_t>(rng());
    return d;
  }();
  return data;
}

const std::vector<uint8_t>& TextData() {
  static const std::vector<uint8_t> data = [] {
    const std::string line = "0001234;ARTICOLO DI PROVA  ;   12;2026-12-15;Magazzino A\r\n";
    std::vector<uint8_t> d(kFileSize);
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(line[i % line.size()]);
    return d;
  }();
  return data;
}

// maxLen 80 (one window slot, check 1) or long packets of 1024; prefixing as a peer that
// agrees to repeat counts and asks for 8th-bit prefixing when `hibit`.
void Packetise(benchmark::State& state, const std::vector<uint8_t>& file, uint32_t maxLen,
               bool hibit) {
  qv::bench::NullPort port;
  auto r = qv::InitTransferRecord(&port, 0);
  qv::KermitInit(*r);
  if (maxLen > 94) qv::KermitSetLongLen(*r, maxLen);
  auto& k = r->Kermit;
  k.ParamsExchanged = true;
  k.RepeatPrefixOn = true;
  k.HibitPrefixOn = hibit;
  k.LongPacketsOn = maxLen > 94;
  k.AgreedCheckType = k.OwnParams.CheckType;
  for (auto _ : state) {
    for (size_t at = 0; at < file.size(); at += qv::kKermitFileBufSize) {
      const size_t n = std::min<size_t>(qv::kKermitFileBufSize, file.size() - at);
      std::copy_n(file.data() + at, n, k.FileBuf.data());
      k.FileBufCount = static_cast<int32_t>(n);
      k.FileBufPos = 0;
      k.FileEof = true;  // one buffer at a time: the benchmark feeds the next
      r->ProtocolStatus = 0;
      for (;;) {
        qv::FillDataPacket(*r);
        if (r->ProtocolStatus == qv::status::kEndOfFile) break;
        qv::SendPacket(*r, 'D');
        r->ProtocolStatus = 0;
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
  state.counters["wire_bytes_per_file_byte"] =
      static_cast<double>(port.bytes) / static_cast<double>(state.iterations() * file.size());
}

void BM_Random80(benchmark::State& s) { Packetise(s, RandomData(), 80, false); }
void BM_Text80(benchmark::State& s) { Packetise(s, TextData(), 80, false); }
void BM_Random80Hibit(benchmark::State& s) { Packetise(s, RandomData(), 80, true); }
void BM_Random1024(benchmark::State& s) { Packetise(s, RandomData(), 1024, false); }
void BM_Text1024(benchmark::State& s) { Packetise(s, TextData(), 1024, false); }

BENCHMARK(BM_Random80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Random80Hibit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Random1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
