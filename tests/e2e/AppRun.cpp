#include "AppRun.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "lineio/FdWait.h"

namespace qv::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const kCodeKeys[] = {"Preamble1",  "Preamble2",  "Preamble3",
                                 "Postamble1", "Postamble2", "Postamble3"};

int Code(const AppConfig& config, const std::string& key) {
  const auto it = config.codes.find(key);
  return it == config.codes.end() ? -1 : it->second;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

AppRun::AppRun(const AppConfig& config)
    : baud_(config.baud),
      cableArgs_([&] {
        std::vector<std::string> args = {"--baud",   std::to_string(config.baud),
                                         "--link-a", (dir_.Path() / "com1").string(),
                                         "--link-b", (dir_.Path() / "terminal").string()};
        args.insert(args.end(), config.linesimArgs.begin(), config.linesimArgs.end());
        return args;
      }()),
      cable_(StartCable(cableArgs_)) {
  fs::create_directories(dir_.Path() / "bin");
  fs::create_directories(dir_.Path() / "upload");
  fs::create_directories(dir_.Path() / "run");
  fs::permissions(dir_.Path() / "run", fs::perms::owner_all);
  for (const auto& [name, bytes] : config.uploadFiles) dir_.Write("upload/" + name, bytes);
  const fs::path exe = dir_.Path() / "bin" / "quorvane";
  fs::copy_file(QV_QUORVANE_EXE, exe);
  WriteIni(config, config.mapLinkName ? (dir_.Path() / "com1").string() : cable_.endA);

  // The program sees only these; the test process is single-threaded when it starts children.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_RUNTIME_DIR", (dir_.Path() / "run").c_str(), 1);
  app_ = std::make_unique<ToolProcess>(std::vector<std::string>{exe.string()});
  WaitUntilPortHeld();
}

AppRun::~AppRun() { Stop(); }

void AppRun::WriteIni(const AppConfig& config, const std::string& comPath) {
  std::ofstream ini(dir_.Path() / "bin" / "quorvane.INI", std::ios::binary);
  ini << "[Port Configuration]\r\nPorta=1\r\nBaudRate=" << config.baud
      << "\r\nParity=0\r\nDataBits=8\r\nStopBits=1\r\nControlloFlusso=NESSUNO\r\n"
      << "[File Configuration]\r\nNomeFile=" << (dir_.Path() / "data.txt").string()
      << "\r\nNomeCartella=" << (dir_.Path() / "upload").string() << "/\r\nOverwrite=0\r\n"
      << "[Modality]\r\nModo=" << config.mode << "\r\n"
      << "[Delay Emulation]\r\nIntercar=" << config.intercar << "\r\nRecord=0\r\nOgniXcar=0\r\n"
      << "[Terminal Configuration]\r\n";
  for (const char* key : kCodeKeys) ini << key << "=" << Code(config, key) << "\r\n";
  ini << "[Optional Replacement]\r\n";
  for (int i = 1; i <= 5; ++i) {
    for (const std::string key : {"Character", "Substitute"}) {
      ini << key << i << "=" << Code(config, key + std::to_string(i)) << "\r\n";
    }
  }
  ini << "[Device Map]\r\nCOM1=" << comPath << "\r\n" << config.iniTail;
}

void AppRun::WaitUntilPortHeld() {
  const std::string& device = cable_.endA;
  // The program locks the device it opened; until then, what the terminal sends would be
  // flushed away by the program's open.
  const auto deadline = qvtools::Deadline::In(20s);
  while (!deadline.Passed()) {
    // EBUSY: the program's exclusive mode keeps a non-root test out, which also means held.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const bool held = fd >= 0 ? flock(fd, LOCK_EX | LOCK_NB) != 0 : errno == EBUSY;
    if (fd >= 0) close(fd);
    if (held) return;
    std::this_thread::sleep_for(50ms);
  }
  throw std::runtime_error("quorvane did not open its port:\n" + app_->Errors());
}

TerminalResult AppRun::Terminal(std::vector<std::string> args) {
  args.insert(args.begin(), {QV_TERMSIM_EXE, "--line", (dir_.Path() / "terminal").string(),
                             "--baud", std::to_string(baud_), "--timeout", "10000", "--download",
                             (dir_.Path() / "download").string()});
  ToolProcess terminal(args);
  const int exit = terminal.Finish(240s);
  return {exit, terminal.Output(), terminal.Errors()};
}

std::string AppRun::DataFile(std::chrono::milliseconds settle) {
  // The reply goes out before the record is written: wait until the file stops changing.
  std::string last = ReadFileBytes(dir_.Path() / "data.txt");
  for (;;) {
    std::this_thread::sleep_for(settle);
    std::string now = ReadFileBytes(dir_.Path() / "data.txt");
    if (now == last) return now;
    last = std::move(now);
  }
}

std::string AppRun::Stop() {
  if (app_) {
    app_->Signal(SIGTERM);
    app_->Finish(5s);
    statusLog_ = app_->Errors();
    app_.reset();
  }
  return StopCable();
}

void AppRun::Unplug() { PlugSignal("A unplugged"); }

void AppRun::Replug() { cable_.endA = PlugSignal("A /").substr(2); }

std::string AppRun::PlugSignal(const std::string& linePrefix) {
  cable_.process->Signal(SIGUSR2);
  while (const auto line = cable_.process->ReadLine(5s)) {
    if (line->starts_with(linePrefix)) return *line;
  }
  throw std::runtime_error("qv-linesim did not answer SIGUSR2 with " + linePrefix);
}

size_t AppRun::StatusCount(const std::string& text) const {
  return app_ ? Occurrences(app_->Errors(), text) : 0;
}

bool AppRun::AwaitStatus(const std::string& text, size_t count, std::chrono::milliseconds limit) {
  return app_->AwaitErrors(
      [&](const std::string& errors) { return Occurrences(errors, text) >= count; }, limit);
}

std::string AppRun::StopCable() {
  if (cable_.process) {
    cable_.process->Signal(SIGTERM);
    cable_.process->Finish(5s);
    std::string report = cable_.process->Output();
    cable_.process.reset();
    return report;
  }
  return {};
}

void AppRun::Kill() {
  app_->Signal(SIGKILL);
  app_->Finish(5s);
  statusLog_ += app_->Errors();
  app_.reset();
}

void AppRun::Restart() {
  app_ = std::make_unique<ToolProcess>(
      std::vector<std::string>{(dir_.Path() / "bin" / "quorvane").string()});
  WaitUntilPortHeld();
}

}  // namespace qv::test
