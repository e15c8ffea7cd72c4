#include "keys/X11Connection.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {
namespace {

// Xlib's handler for a lost server is one for the whole process, and its default ends the
// program before the display's own exit handler is even asked. So the process gets one that
// lets the connections opened here go on (their exit handler marks them lost) and hands any
// other display to the handler that was there before, which behaves as it always did.
// Xlib calls the handler on whichever thread used the display: the mutex guards the rest.
struct LostServerHandler {
  std::mutex mutex;
  std::vector<Display*> ours;
  XIOErrorHandler previous = nullptr;
};

LostServerHandler& Handler() {
  static LostServerHandler handler;
  return handler;
}

int OnIoError(Display* display) {
  LostServerHandler& handler = Handler();
  XIOErrorHandler previous = nullptr;
  {
    const std::lock_guard lock(handler.mutex);
    if (std::find(handler.ours.begin(), handler.ours.end(), display) != handler.ours.end()) {
      return 0;
    }
    previous = handler.previous;
  }
  return previous != nullptr ? previous(display) : 0;
}

void Adopt(Display* display) {
  LostServerHandler& handler = Handler();
  const std::lock_guard lock(handler.mutex);
  if (handler.previous == nullptr) handler.previous = XSetIOErrorHandler(OnIoError);
  handler.ours.push_back(display);
}

void Release(Display* display) {
  LostServerHandler& handler = Handler();
  const std::lock_guard lock(handler.mutex);
  std::erase(handler.ours, display);
}

void IgnoreBrokenPipes() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    std::signal(SIGPIPE, SIG_IGN);
  }
}

}  // namespace

std::unique_ptr<X11Connection> X11Connection::Open(const std::string& name) {
  IgnoreBrokenPipes();
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    if (Display* display = XOpenDisplay(name.c_str())) {
      return std::unique_ptr<X11Connection>(new X11Connection(display, name));
    }
    if (attempt == kAttempts) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

X11Connection::X11Connection(Display* display, std::string name)
    : display_(display), name_(std::move(name)) {
  Adopt(display_);
  XSetIOErrorExitHandler(display_, OnLost, this);
}

// Closing a connection that Xlib knows to be broken sends nothing; it frees what it holds.
X11Connection::~X11Connection() {
  XCloseDisplay(display_);
  Release(display_);
}

void X11Connection::OnLost(Display*, void* self) {
  static_cast<X11Connection*>(self)->lost_ = true;
}

}  // namespace qv
