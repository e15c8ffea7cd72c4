#include "termsim/Upload.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "lineio/Child.h"
#include "lineio/FdWait.h"
#include "lineio/RawLine.h"
#include "termsim/FolderCompare.h"
#include "termsim/ResumeMatcher.h"

namespace qvtools {

namespace fs = std::filesystem;

namespace {

// The receiver's own pseudo-terminal: it gets a terminal as a Kermit program expects, and
// its end shows on our side as EIO once it has closed it.
struct ReceiverPty {
  int master = -1;
  int slave = -1;
  ReceiverPty() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) ThrowOsError("openpty");
    SetRaw(slave, LineSettings{});
    SetRaw(master, LineSettings{});
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
  }
  ~ReceiverPty() {
    close(master);
    if (slave >= 0) close(slave);
  }
  void CloseSlave() {
    close(slave);
    slave = -1;
  }
};

// What the receiver wrote; EIO (it has closed its terminal) counts as the end of its output.
std::string ReadReceiver(int master, bool& ended) {
  char buf[4096];
  const ssize_t n = read(master, buf, sizeof buf);
  if (n > 0) return std::string(buf, static_cast<size_t>(n));
  if (n == 0 || errno == EIO)
    ended = true;
  else if (errno != EAGAIN && errno != EINTR)
    ThrowOsError("read from the Kermit receiver");
  return {};
}

void PrepareDownloadDir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw LineError("cannot make the download folder " + dir.string() + ": " + ec.message());
  // A file left from an earlier run could pass for one received now.
  if (!fs::is_empty(dir, ec))
    throw LineError("the download folder " + dir.string() + " is not empty");
}

}  // namespace

UploadResult ReceiveUpload(int lineFd, const UploadOptions& options) {
  UploadResult result;
  PrepareDownloadDir(options.downloadDir);
  ReceiverPty pty;
  Child receiver = Child::Start(options.receiver, pty.slave, pty.slave, options.downloadDir);
  pty.CloseSlave();

  ResumeMatcher matcher;
  bool receiverRunning = true;
  std::optional<SteadyTime> firstByte;
  auto deadline = Deadline::In(options.transferTimeout);
  while (!matcher.Seen() && !deadline.Passed()) {
    pollfd fds[2] = {{lineFd, POLLIN, 0},
                     {pty.master, static_cast<short>(receiverRunning ? POLLIN : 0), 0}};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline.at - std::chrono::steady_clock::now());
    if (poll(fds, 2, static_cast<int>(std::max<long long>(left.count(), 0))) < 0) {
      if (errno == EINTR) continue;
      ThrowOsError("poll");
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const std::string in = ReadAvailable(lineFd);
      if (!firstByte && !in.empty()) firstByte = std::chrono::steady_clock::now();
      const std::string pass = matcher.Feed(in);
      if (receiverRunning && !pass.empty())
        WriteAll(pty.master, pass, Deadline::In(std::chrono::seconds(5)));
    }
    if (receiverRunning && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      bool ended = false;
      const std::string out = ReadReceiver(pty.master, ended);
      if (!out.empty()) WriteAll(lineFd, out, Deadline::In(std::chrono::seconds(5)));
      if (ended) {
        // The receiver has let go of its terminal: the transfer is over on its side.
        result.receiverExit = receiver.WaitFor(Deadline::In(std::chrono::seconds(5)));
        if (!result.receiverExit) result.receiverExit = receiver.Stop();
        receiverRunning = false;
        if (firstByte) {
          result.transferSeconds =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - *firstByte).count();
        }
        deadline = Deadline::In(options.resumeTimeout);
      }
    }
  }
  result.resumeSeen = matcher.Seen();

  if (receiverRunning) {
    receiver.Stop();
    // The resume command before any transfer is the receiver's answer to an empty folder;
    // anything else means the transfer never finished.
    if (!result.resumeSeen) result.problems.push_back("time-out: the transfer did not end");
  } else if (*result.receiverExit != 0) {
    result.problems.push_back("the Kermit receiver ended with status " +
                              std::to_string(*result.receiverExit));
  }
  if (!result.resumeSeen) result.problems.push_back("the resume command did not arrive");
  if (!matcher.Stray().empty()) {
    result.problems.push_back(std::to_string(matcher.Stray().size()) +
                              " unexpected bytes after the resume command");
  }
  result.filesReceived = SourceFiles(options.downloadDir).size();
  if (options.compareDir) {
    for (auto& p : CompareFolders(*options.compareDir, options.downloadDir)) {
      result.problems.push_back(std::move(p));
    }
  }
  return result;
}

}  // namespace qvtools
