#pragma once
// A second start of the program brings the running one's window forward instead of starting
// again: the first instance listens on a local socket beside its instance lock (on Windows: waits
// on a named event), a second start connects to it (sets the event) and leaves.
//
//   WindowCallPath(lockPath)        the socket's path: the lock's folder + "Quorvane Window";
//                                   empty when the lock has no path. On Windows the event's
//                                   name, "Quorvane Window", beside the mutex's name
//   WindowCallListener(path, show)  listens (user access only) and runs `show` on the UI
//                                   thread for every call; a socket left by a crashed
//                                   instance is replaced, as the lock makes this instance the
//                                   only one
//   CallRunningWindow(path)         asks the running instance to show its window; false when
//                                   nobody answers within a second
//
// Thread: UI thread (the listener); CallRunningWindow from the main thread of a starting
// program, before any window exists.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

namespace qv::app {

std::string WindowCallPath(const std::string& lockPath);

class WindowCallListener {
 public:
  WindowCallListener(const std::string& path, std::function<void()> show);
  ~WindowCallListener();
  WindowCallListener(const WindowCallListener&) = delete;
  WindowCallListener& operator=(const WindowCallListener&) = delete;
  bool Listening() const { return channel_ != nullptr; }

 private:
  std::function<void()> show_;
  // The platform's listener (a local server, or a notifier on the event); null when it could
  // not be made.
  std::unique_ptr<QObject> channel_;
};

bool CallRunningWindow(const std::string& path);

}  // namespace qv::app
