#pragma once
// A serial cable made of two pseudo-terminals: our port opens NearPath(), a peer program or a
// scripted receiver uses the far slave (FarPath() or FarFd()); a thread copies the bytes
// between the two masters. Both slaves are raw 8-bit lines; a seven-bit cable drops the 8th bit
// of every character, as a line with parity does for the receiving UART.
#include <pthread.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

class PtyLink {
 public:
  explicit PtyLink(bool sevenBit = false);
  ~PtyLink();
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  const std::string& NearPath() const { return nearPath_; }
  const std::string& FarPath() const { return farPath_; }
  int FarFd() const { return farSlave_; }
  // The copying thread, so that a benchmark can leave its CPU time out.
  pthread_t PumpThread() { return pump_.native_handle(); }

 private:
  void Pump();
  int nearMaster_ = -1, nearSlave_ = -1, farMaster_ = -1, farSlave_ = -1;
  int wake_[2] = {-1, -1};
  std::string nearPath_, farPath_;
  bool sevenBit_;
  std::thread pump_;
};

// A peer program started with an argument vector, its stdin and stdout on `lineFd`
// (or /dev/null when lineFd is -1), in `workDir`.
class PeerProcess {
 public:
  PeerProcess(const std::vector<std::string>& argv, int lineFd, const std::string& workDir);
  ~PeerProcess();
  // Exit status, or -1 when it has not ended within the limit (it is then killed).
  int Wait(int limitMs);
  // Whether, within the limit, the peer came to wait in a read from a terminal: it has set up
  // its line and waits for the first packet, so nothing sent from now on is flushed away.
  bool AwaitReadingLine(int limitMs) const;

 private:
  int pid_ = -1;
};

}  // namespace qv::test
