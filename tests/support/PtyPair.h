#pragma once
// A pseudo-terminal pair for port tests: the port opens the slave by its path, the test plays
// the far end on the master.
//
//   PtyPair()              opens a pair; the master is raw, the slave's own descriptor closed
//   SlavePath()            the path the port opens
//   Write(bytes)           writes everything to the master (blocks while the pty is full)
//   WriteSome(bytes)       writes what the pty takes now, without blocking; returns the count
//   ReadExactly(n, ms)     reads n bytes from the master, or fewer when `ms` passes first
//   CloseMaster()          the far end goes away
#include <string>
#include <string_view>

namespace qv::test {

class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int Master() const { return master_; }
  void Write(std::string_view bytes) const;
  size_t WriteSome(std::string_view bytes) const;
  std::string ReadExactly(size_t count, int timeoutMs) const;
  void CloseMaster();

 private:
  int master_ = -1;
  std::string slavePath_;
};

}  // namespace qv::test
