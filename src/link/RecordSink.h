#pragma once
// Where the line's outcomes go besides the data file and the keyboard (the forwarder to a
// broker). TerminalLink calls it only when one is set; without one, nothing changes.
//
//   Kept(bytes)          a record stored in the data file (called after its flush and before
//                        its "o", so a sink that keeps it on disk keeps the "o" true), a record
//                        typed (after its typing), or a reader string typed; the bytes as
//                        stored or typed
//   Refused()            a record answered "k"
//   PortChanged(open)    the serial port was opened or closed
//
// Thread: UI thread; each call returns quickly (no network wait).
#include <string_view>

namespace qv {

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void Kept(std::string_view bytes) = 0;
  virtual void Refused() = 0;
  virtual void PortChanged(bool open) = 0;
};

}  // namespace qv
