#pragma once
// One connection to an X server that survives the server going away.
//
//   X11Connection::Open(name)  connects to the display `name`; null when it cannot (a few quick
//                              attempts first: a busy server turns a connection away for a
//                              moment)
//   Get()                      the Display, for Xlib calls; none may be made once Lost()
//   Lost()                     the server went away (ended, restarted, or the connection
//                              broke); from then on the connection is dead for good
//   Name()                     the display's name, for the status log
//
// Xlib's answer to a lost server is to end the whole program. This connection only marks
// itself lost and lets the calls in progress return, so the keyboard can say so and a new
// connection can be opened once the server is back. Xlib's handler for this is one for the
// whole process: the first open installs one that spares these connections and hands every
// other display to the handler it replaced. A write to a server that went away would also
// raise SIGPIPE, whose default ends the program; the first open makes the process ignore it
// (unless someone handles it already): the write then fails, and the failure is this loss.
// Thread: the thread that opened it, only.
#include <memory>
#include <string>

typedef struct _XDisplay Display;

namespace qv {

class X11Connection {
 public:
  static std::unique_ptr<X11Connection> Open(const std::string& name);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  Display* Get() const { return display_; }
  bool Lost() const { return lost_; }
  const std::string& Name() const { return name_; }

 private:
  X11Connection(Display* display, std::string name);
  static void OnLost(Display* display, void* self);

  Display* display_;
  std::string name_;
  bool lost_ = false;
};

}  // namespace qv
