#include "support/ToolProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include "lineio/FdWait.h"
#include "lineio/RawLine.h"

namespace qv::test {

ToolProcess::ToolProcess(const std::vector<std::string>& argv) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) qvtools::ThrowOsError("pipe");
  const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  child_.emplace(qvtools::Child::Start(argv, devNull, out[1], "", err[1]));
  close(devNull);
  close(out[1]);
  close(err[1]);
  outPipe_ = out[0];
  errPipe_ = err[0];
  fcntl(outPipe_, F_SETFL, O_NONBLOCK);
  fcntl(errPipe_, F_SETFL, O_NONBLOCK);
}

ToolProcess::~ToolProcess() {
  child_.reset();
  close(outPipe_);
  close(errPipe_);
}

void ToolProcess::Collect(std::chrono::milliseconds timeout) {
  pollfd fds[2] = {{outPipe_, POLLIN, 0}, {errPipe_, POLLIN, 0}};
  if (poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return;
  char buf[4096];
  ssize_t n;
  if ((fds[0].revents & (POLLIN | POLLHUP)) && (n = read(outPipe_, buf, sizeof buf)) > 0) {
    out_.append(buf, static_cast<size_t>(n));
  }
  if ((fds[1].revents & (POLLIN | POLLHUP)) && (n = read(errPipe_, buf, sizeof buf)) > 0) {
    err_.append(buf, static_cast<size_t>(n));
  }
}

std::optional<std::string> ToolProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = qvtools::Deadline::In(timeout);
  for (;;) {
    const size_t end = out_.find('\n', lineStart_);
    if (end != std::string::npos) {
      std::string line = out_.substr(lineStart_, end - lineStart_);
      lineStart_ = end + 1;
      return line;
    }
    if (deadline.Passed()) return std::nullopt;
    Collect(std::chrono::milliseconds(20));
  }
}

bool ToolProcess::AwaitErrors(const std::function<bool(const std::string&)>& ready,
                              std::chrono::milliseconds timeout) {
  const auto deadline = qvtools::Deadline::In(timeout);
  while (!ready(err_)) {
    if (deadline.Passed()) return false;
    Collect(std::chrono::milliseconds(20));
  }
  return true;
}

bool ToolProcess::AwaitErrors(std::string_view text, std::chrono::milliseconds timeout) {
  return AwaitErrors(
      [text](const std::string& errors) { return errors.find(text) != std::string::npos; },
      timeout);
}

void ToolProcess::Signal(int sig) { kill(child_->Pid(), sig); }

int ToolProcess::Finish(std::chrono::milliseconds timeout) {
  const auto deadline = qvtools::Deadline::In(timeout);
  std::optional<int> status;
  while (!(status = child_->TryWait()) && !deadline.Passed()) {
    Collect(std::chrono::milliseconds(10));
  }
  if (!status) status = child_->Stop();
  // Drain what the tool wrote before it ended.
  for (int i = 0; i < 100; ++i) {
    const size_t before = out_.size() + err_.size();
    Collect(std::chrono::milliseconds(0));
    if (out_.size() + err_.size() == before) break;
  }
  return *status;
}

}  // namespace qv::test
