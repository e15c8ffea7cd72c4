#pragma once
// A second start of the program brings the running one's window forward instead of starting
// again: the first instance listens on a local socket beside its instance lock, a second start
// connects to it and leaves.
//
//   WindowCallPath(lockPath)        the socket's path: the lock's folder + "Quorvane Window";
//                                   empty when the lock has no path
//   WindowCallListener(path, show)  listens (user access only) and runs `show` on the UI
//                                   thread for every call; a socket left by a crashed
//                                   instance is replaced, as the lock makes this instance the
//                                   only one
//   CallRunningWindow(path)         asks the running instance to show its window; false when
//                                   nobody answers within a second
//
// Thread: UI thread (the listener); CallRunningWindow from the main thread of a starting
// program, before any window exists.
#include <QLocalServer>
#include <functional>
#include <string>

namespace qv::app {

std::string WindowCallPath(const std::string& lockPath);

class WindowCallListener {
 public:
  WindowCallListener(const std::string& path, std::function<void()> show);
  bool Listening() const { return server_.isListening(); }

 private:
  QLocalServer server_;
  std::function<void()> show_;
};

bool CallRunningWindow(const std::string& path);

}  // namespace qv::app
