#pragma once
// One end of the simulated cable: a pseudo-terminal whose slave a program opens as its serial
// device, and whose master the cable reads and writes.
//
//   PtyEnd(linkPath)  opens a pty pair, puts the slave in raw mode and keeps it open, makes the
//                     master non-blocking; with a link path, points a symlink there at the
//                     slave (an existing symlink is replaced, any other file is refused)
//   Master()          the descriptor the cable uses
//   SlavePath()       the device a program opens, e.g. /dev/pts/7
//   ~PtyEnd           removes the symlink and closes both sides
//
// Holding the slave open ourselves keeps the master usable while the far-end program closes
// and reopens the device: without it the master reports EIO between two opens. Bytes that
// arrive while no program has the device open wait in its input queue; programs flush it when
// they open the port.
#include <string>

namespace qvtools {

class PtyEnd {
 public:
  explicit PtyEnd(std::string linkPath);
  ~PtyEnd();
  PtyEnd(const PtyEnd&) = delete;
  PtyEnd& operator=(const PtyEnd&) = delete;

  int Master() const { return master_; }
  const std::string& SlavePath() const { return slavePath_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::string linkPath_;
};

}  // namespace qvtools
