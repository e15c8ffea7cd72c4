#include "support/AppRun.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "lineio/FdWait.h"

namespace qv::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The program's status line once its port is open and listening.
const std::string kListening = " Attesa Dati Dalla Seriale";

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
  iniPath_ = dir_.Path() / "bin" / "quorvane.INI";
  if (!config.iniName.empty()) iniPath_ = dir_.Path() / config.iniName;
  if (config.service) {
    command_ = {QV_SERVICE_EXE, "--config", iniPath_.string()};
  } else {
    const fs::path exe = dir_.Path() / "bin" / "quorvane";
    fs::copy_file(QV_QUORVANE_EXE, exe);
    command_ = {exe.string()};
    if (!config.iniName.empty()) command_.insert(command_.end(), {"--config", iniPath_.string()});
  }
  WriteIni(config, config.mapLinkName ? (dir_.Path() / "com1").string() : cable_.endA);

  // The program sees only these; the test process is single-threaded when it starts children.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const fs::path runtime = config.runtimeDir.empty() ? dir_.Path() / "run" : config.runtimeDir;
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  app_ = std::make_unique<ToolProcess>(command_);
  // Said once the port is open and its input flushed: what the terminal sends from then on is
  // read. Until then it would be flushed away by the program's open.
  if (config.awaitPort && !app_->AwaitErrors(kListening, 20s)) {
    throw std::runtime_error("quorvane did not open its port:\n" + app_->Errors());
  }
}

AppRun::~AppRun() { Stop(); }

void AppRun::WriteIni(const AppConfig& config, const std::string& comPath) {
  std::ofstream ini(iniPath_, std::ios::binary);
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

TerminalResult AppRun::Terminal(std::vector<std::string> args) {
  args.insert(args.begin(), {QV_TERMSIM_EXE, "--line", (dir_.Path() / "terminal").string(),
                             "--baud", std::to_string(baud_), "--timeout", "10000", "--download",
                             (dir_.Path() / "download").string()});
  ToolProcess terminal(args);
  const int exit = terminal.Finish(240s);
  return {exit, terminal.Output(), terminal.Errors()};
}

std::string AppRun::DataFile() const {
  // The program writes and flushes a record before it answers "o": once the terminal has its
  // answers, the file holds every record they promise.
  return ReadFileBytes(dir_.Path() / "data.txt");
}

std::string AppRun::Stop() {
  if (app_) {
    app_->Signal(SIGTERM);
    Finish(5s);
  }
  return StopCable();
}

int AppRun::Finish(std::chrono::milliseconds limit) {
  if (app_) {
    exitStatus_ = app_->Finish(limit);
    statusLog_ = app_->Errors();
    app_.reset();
  }
  return exitStatus_;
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
  app_ = std::make_unique<ToolProcess>(command_);
  if (!app_->AwaitErrors(kListening, 20s)) {
    throw std::runtime_error("quorvane did not open its port again:\n" + app_->Errors());
  }
}

}  // namespace qv::test
