#pragma once
// A later start of the program talks to the running one instead of starting again: the first
// instance listens on a local socket beside its instance lock (on Windows: waits on two named
// events), a later start connects to it (sets an event) with its request and leaves.
//
//   WindowCallPath(lockPath)        the socket's path: the lock's folder + "Quorvane Window",
//                                   with the key of the lock's INI after it when it has one
//                                   ("Quorvane Mutex <key>.lock" -> "Quorvane Window <key>");
//                                   empty when the lock has no path. On Windows the name of
//                                   the show event, "Quorvane Window[ <key>]", beside the
//                                   mutex's name (the end request has its own event,
//                                   "Quorvane Quit[ <key>]")
//   WindowCallListener(path, on)    listens (user access only) and runs `on` with the request
//                                   on the UI thread for every call; a socket left by a crashed
//                                   instance is replaced, as the lock makes this instance the
//                                   only one
//   CallRunningWindow(path, what)   passes a request to the running instance: kShow brings its
//                                   window forward (a second start), kQuit ends it as "Uscita"
//                                   does, without the question (an installer, --quit); false
//                                   when nobody takes the request within a second
//
// On the socket a request is one line, "show" or "quit"; a line the listener does not know is
// taken as "show", the harmless one.
// Thread: UI thread (the listener); CallRunningWindow from the main thread of a starting
// program, before any window exists.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

namespace qv::app {

enum class WindowRequest { kShow, kQuit };

std::string WindowCallPath(const std::string& lockPath);

class WindowCallListener {
 public:
  WindowCallListener(const std::string& path, std::function<void(WindowRequest)> on);
  ~WindowCallListener();
  WindowCallListener(const WindowCallListener&) = delete;
  WindowCallListener& operator=(const WindowCallListener&) = delete;
  bool Listening() const { return channel_ != nullptr; }

 private:
  std::function<void(WindowRequest)> on_;
  // The platform's listener (a local server, or the notifiers on the events); null when it
  // could not be made.
  std::unique_ptr<QObject> channel_;
};

bool CallRunningWindow(const std::string& path, WindowRequest request);

}  // namespace qv::app
