#include "UploadRig.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "common/Clock.h"
#include "lineio/FdWait.h"
#include "lineio/RawLine.h"
#include "support/LinkFixture.h"
#include "support/ProtocolCases.h"

namespace qv::test {

using namespace std::chrono_literals;

namespace {

constexpr int kBaud = 115200;

std::vector<std::string> CableArgs() { return {"--baud", std::to_string(kBaud)}; }

}  // namespace

UploadRig::UploadRig(const std::map<std::string, std::string>& files)
    : cable_(StartCable(CableArgs())) {
  loop.BindToCurrentThread();
  std::filesystem::create_directory(dir.Path() / "out");
  for (const auto& [name, bytes] : files) dir.Write("out/" + name, bytes);
  settings = DefaultSettings(dir.File("dati.txt"));
  UseTestLine(settings);
  settings.BaudRate = kBaud;
  settings.NomeCartella = dir.File("out") + "/";
  link = std::make_unique<TerminalLink>(settings, ui, loop, SteadyClock::Instance(), &keyboard, "");
  link->Port().SetDevicePathResolver([this](uint16_t) { return cable_.endA; });
  // A silent receiver is noticed after half a second, and given up after four of them. The
  // Kermit time-out, which the sender waits with a full window and asks the receiver to keep,
  // is one second.
  TransferProtocol& p = link->Transfer();
  p.SetHandshakeWait(9);
  p.SetTransmitTimeout(9);
  p.SetHandshakeRetry(4);
  p.SetKermitTimeoutSecs(1);
  link->OpenConnection();
  EXPECT_TRUE(link->Port().Open());
  OpenTerminalEnd();
}

UploadRig::~UploadRig() {
  receiver_.reset();
  link.reset();
  if (terminal_ >= 0) close(terminal_);
}

void UploadRig::OpenTerminalEnd() {
  // Opened without flushing: what the program sent before stays readable.
  terminal_ = open(cable_.endB.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal_ < 0) throw std::runtime_error("cannot open the terminal's end");
  qvtools::SetRaw(terminal_, qvtools::LineSettings{kBaud});
  SetBlocking(false);
}

// The receiver shares the terminal's open file, so it gets the blocking reads it expects while
// it runs, and the test its non-blocking ones otherwise.
void UploadRig::SetBlocking(bool on) const {
  const int flags = fcntl(terminal_, F_GETFL);
  fcntl(terminal_, F_SETFL, on ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

bool UploadRig::SendEot() {
  const size_t shown = ui.statusWindow.size();
  qvtools::WriteAll(terminal_, "\x04", qvtools::Deadline::In(2s));
  loop.RunUntil([&] { return ui.statusWindow.size() > shown; }, 5s);
  const bool started = ui.statusWindow.size() > shown && ui.statusWindow.back();
  // The Send-Init may follow the "?" at once; the sender sends it again if it is eaten here.
  const std::string reply =
      PumpRead([](const std::string& got) { return got.find('?') != std::string::npos; });
  EXPECT_NE(reply.find('?'), std::string::npos) << "reply \"" << reply << "\"";
  return started;
}

void UploadRig::StartReceiver() {
  const auto rx = dir.Path() / ("rx" + std::to_string(++rxCount_));
  std::filesystem::create_directory(rx);
  SetBlocking(true);
  receiver_.emplace(qvtools::Child::Start({"gkermit", "-r", "-i", "-P", "-q"}, terminal_, terminal_,
                                          rx.string()));
}

// A fresh open and line set-up after the receiver: it may leave its own line modes behind.
void UploadRig::EndReceiver() {
  if (receiver_) receiver_->Stop();
  receiver_.reset();
  if (terminal_ < 0) return;
  close(terminal_);
  OpenTerminalEnd();
}

bool UploadRig::RunUntilSent(int64_t bytes) {
  return loop.RunUntil([&] { return link->Transfer().BytesTransferred() >= bytes; }, 20s);
}

std::string UploadRig::FinishLine() {
  const auto ended = [&] {
    return !ui.status.empty() && (ui.status.back().starts_with(" Errore Trasferimento file (") ||
                                  ui.status.back() == " Fine Trasferimento file al Terminale");
  };
  loop.RunUntil(ended, 30s);
  loop.RunUntil([] { return false; }, 50ms);  // the resume command goes out after it
  return ui.status.empty() ? "" : ui.status.back();
}

std::string UploadRig::ReadTerminal(std::string_view until) {
  return PumpRead([&](const std::string& got) { return got.find(until) != std::string::npos; });
}

// The link answers only while the UI loop runs, so the loop runs between the reads.
std::string UploadRig::PumpRead(const std::function<bool(const std::string&)>& enough) {
  std::string got;
  const auto deadline = qvtools::Deadline::In(5s);
  while (!enough(got) && !deadline.Passed()) {
    loop.RunUntil([] { return false; }, 10ms);
    got += qvtools::ReadAvailable(terminal_);
  }
  return got;
}

char UploadRig::SendRecord(const std::string& text) {
  int sum = 0;
  for (const char c : text) sum += static_cast<unsigned char>(c);
  qvtools::ReadAvailable(terminal_);  // what came before is no reply to this record
  qvtools::WriteAll(terminal_,
                    Frame("@1" + std::to_string(text.size())) + Frame("@3" + std::to_string(sum)) +
                        Frame("@2" + text),
                    qvtools::Deadline::In(2s));
  const std::string reply = PumpRead([](const std::string& got) { return !got.empty(); });
  return reply.empty() ? '\0' : reply.front();
}

void UploadRig::Unplug() {
  cable_.process->Signal(SIGTERM);
  cable_.process->Finish(5s);
  close(terminal_);
  terminal_ = -1;
}

void UploadRig::Replug() {
  cable_ = StartCable(CableArgs());
  OpenTerminalEnd();
}

std::string UploadRig::Received(const std::string& name) const {
  return ReadFileBytes(dir.Path() / ("rx" + std::to_string(rxCount_)) / name);
}

}  // namespace qv::test
