// What it costs to have each record on stable storage before the terminal gets its "o": the
// time of one WriteDataFile call, p50/p99 over N records, in a folder on the disk under test.
//   - append: Overwrite 0, written and flushed (fdatasync)
//   - replace: Overwrite 1, a new file flushed and renamed over the old, the folder flushed
//   - append, not flushed: the same write without the flush, for the flush's share
// and, for the settings file that is saved the same way key by key, one save of 29 keys.
// Each runs on a quiet disk and again while a second thread streams 1 MiB writes to the same
// disk, flushing every 8 MiB (another program saving large files).
// Run: <build-bench>/bench/link/data_file_bench <folder> [records]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/OsFiles.h"
#include "common/UiServices.h"
#include "config/AppSettings.h"
#include "config/IniFile.h"
#include "link/RecordDelivery.h"

namespace {

using Clock = std::chrono::steady_clock;

// A window that shows only failures, which stop the run.
class QuietUi final : public qv::UiServices {
 public:
  void LogStatus(std::string_view) override {}
  void LogData(std::string_view) override {}
  void ClearLogs() override {}
  void MessageBox(std::string_view text) override { Fail(text); }
  void ShowError(std::string_view text) override { Fail(text); }
  bool AsciiViewTicked() const override { return false; }
  void ShowTransferStatus(bool) override {}
  void Sleep(std::chrono::milliseconds) override {}

 private:
  static void Fail(std::string_view text) {
    std::fprintf(stderr, "failed: %.*s\n", static_cast<int>(text.size()), text.data());
    std::exit(1);
  }
};

enum class Store { kAppend, kReplace, kAppendUnflushed };

// The old way, for comparison: open, write, close, nothing flushed.
void AppendUnflushed(const std::string& path, std::string_view record) {
  const int fd = qv::os::OpenForWriting(path, qv::os::WriteStart::kAppend);
  if (fd < 0 || qv::os::WriteAll(fd, record) != 0 || ::close(fd) != 0) {
    std::fprintf(stderr, "failed: unflushed append to %s\n", path.c_str());
    std::exit(1);
  }
}

// Microseconds per record, sorted.
std::vector<double> Run(const std::filesystem::path& folder, Store store, int records) {
  const std::string path = (folder / "bench-dati.txt").string();
  std::filesystem::remove(path);
  qv::AppSettings settings;
  settings.Modo = qv::kModeKR418;
  settings.NomeFile = path;
  settings.Overwrite = store == Store::kReplace ? 1 : 0;
  QuietUi ui;
  std::vector<double> micros;
  for (int i = 0; i < records; ++i) {
    const std::string record =
        std::to_string(1000 + i) + ";Articolo numero " + std::to_string(i) + ";0,00\r\n";
    const auto start = Clock::now();
    if (store == Store::kAppendUnflushed) {
      AppendUnflushed(path, record);
    } else {
      qv::WriteDataFile(settings, ui, record);
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::filesystem::remove(path);
  std::sort(micros.begin(), micros.end());
  return micros;
}

// Microseconds per save of 29 keys in six sections (as the settings dialog saves), sorted.
std::vector<double> SaveSettingsFile(const std::filesystem::path& folder, int saves) {
  const std::string path = (folder / "bench.INI").string();
  std::filesystem::remove(path);
  const char* const sections[] = {
      "Port Configuration", "File Configuration",     "Modality",
      "Delay Emulation",    "Terminal Configuration", "Optional Replacement"};
  std::vector<double> micros;
  for (int i = 0; i < saves; ++i) {
    const auto start = Clock::now();
    std::vector<std::string> keys;
    std::vector<qv::IniEntry> entries;
    for (int key = 0; key < 29; ++key) keys.push_back("Key" + std::to_string(key));
    for (int key = 0; key < 29; ++key) {
      entries.push_back({sections[key * 6 / 29], keys[key], std::to_string(i)});
    }
    qv::IniFile(path).WriteStrings(entries);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::filesystem::remove(path);
  std::sort(micros.begin(), micros.end());
  return micros;
}

// Another program writing large files to the same disk until told to stop.
class DiskLoad {
 public:
  explicit DiskLoad(const std::filesystem::path& folder)
      : path_((folder / "bench-load.bin").string()), thread_([this] { Stream(); }) {}
  ~DiskLoad() {
    stop_ = true;
    thread_.join();
    std::filesystem::remove(path_);
  }

 private:
  void Stream() {
    const std::string block(1 << 20, 'L');
    while (!stop_) {
      const int fd = qv::os::OpenForWriting(path_, qv::os::WriteStart::kTruncate);
      if (fd < 0) return;
      for (int i = 0; i < 8 && !stop_; ++i) qv::os::WriteAll(fd, block);
      qv::os::FlushToDisk(fd);
      ::close(fd);
    }
  }
  std::string path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

double Percentile(const std::vector<double>& sorted, double p) {
  return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> [records]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const int records = argc > 2 ? std::max(1, std::atoi(argv[2])) : 500;
  const struct {
    const char* name;
    Store store;
  } stores[] = {{"append, flushed", Store::kAppend},
                {"replace (Overwrite=1), flushed", Store::kReplace},
                {"append, not flushed", Store::kAppendUnflushed}};
  for (const bool loaded : {false, true}) {
    std::unique_ptr<DiskLoad> load;
    if (loaded) load = std::make_unique<DiskLoad>(folder);
    for (const auto& s : stores) {
      const std::vector<double> micros = Run(folder, s.store, records);
      std::printf("%-32s %-10s %d records: p50 %8.1f us, p99 %8.1f us\n", s.name,
                  loaded ? "disk load" : "quiet", records, Percentile(micros, 0.50),
                  Percentile(micros, 0.99));
    }
    const int saves = std::max(1, records / 20);
    const std::vector<double> micros = SaveSettingsFile(folder, saves);
    std::printf("%-32s %-10s %d saves:   p50 %8.1f us, p99 %8.1f us\n", "settings file, 29 keys",
                loaded ? "disk load" : "quiet", saves, Percentile(micros, 0.50),
                Percentile(micros, 0.99));
  }
  return 0;
}
