#include "keys/X11Connection.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace qv {
namespace {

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
  XSetIOErrorExitHandler(display_, OnLost, this);
}

// Closing a connection that Xlib knows to be broken sends nothing; it frees what it holds.
X11Connection::~X11Connection() { XCloseDisplay(display_); }

void X11Connection::OnLost(Display*, void* self) {
  static_cast<X11Connection*>(self)->lost_ = true;
}

}  // namespace qv
