#include "TypingWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdexcept>

#include "lineio/FdWait.h"

namespace qv::test {

namespace {

// Xvfb resets itself when its last client leaves, as the program of the previous case just
// did, and refuses connections for a moment while it does.
Display* OpenDisplay() {
  const auto deadline = qvtools::Deadline::In(std::chrono::seconds(3));
  for (;;) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    if (deadline.Passed()) throw std::runtime_error("cannot open the X display");
    poll(nullptr, 0, 20);
  }
}

}  // namespace

TypingWindow::TypingWindow() : display_(OpenDisplay()) {
  const int screen = DefaultScreen(display_);
  window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 10, 10, 300, 100, 1,
                                BlackPixel(display_, screen), WhitePixel(display_, screen));
  XSelectInput(display_, window_, KeyPressMask | StructureNotifyMask);
  XMapRaised(display_, window_);
  for (XEvent e;;) {
    XNextEvent(display_, &e);
    if (e.type == MapNotify) break;
  }
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  XSync(display_, False);
}

TypingWindow::~TypingWindow() {
  XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

void TypingWindow::Pump() {
  while (XPending(display_) > 0) {
    XEvent e;
    XNextEvent(display_, &e);
    if (e.type != KeyPress) continue;
    char buf[16];
    KeySym sym;
    const int n = XLookupString(&e.xkey, buf, sizeof buf, &sym, nullptr);
    text_.append(buf, static_cast<size_t>(n));
  }
}

std::string TypingWindow::WaitForText(size_t bytes, std::chrono::milliseconds timeout) {
  const auto deadline = qvtools::Deadline::In(timeout);
  Pump();
  while (text_.size() < bytes && !deadline.Passed()) {
    pollfd p{ConnectionNumber(display_), POLLIN, 0};
    poll(&p, 1, 50);
    Pump();
  }
  return text_;
}

}  // namespace qv::test
