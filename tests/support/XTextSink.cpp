#include "support/XTextSink.h"
#include "support/Deadline.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <clocale>
#include <thread>

#include "common/Cp1252.h"

namespace qv::test {

std::unique_ptr<XTextSink> XTextSink::Open(std::string& error) {
  // Xlib's built-in input method converts keysyms to UTF-8 only under a UTF-8 locale.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr || !XSupportsLocale()) {
    error = "no UTF-8 locale for Xlib";
    return nullptr;
  }
  XSetLocaleModifiers("@im=none");
  std::unique_ptr<XTextSink> sink(new XTextSink);
  // A busy server may turn a connection away for a moment right after others closed.
  for (int attempt = 0; attempt < 50 && sink->display_ == nullptr; ++attempt) {
    sink->display_ = XOpenDisplay(nullptr);
    if (sink->display_ == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (sink->display_ == nullptr) {
    error = "cannot open the X display";
    return nullptr;
  }
  Display* display = sink->display_;
  sink->window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
  XSelectInput(display, sink->window_, KeyPressMask | StructureNotifyMask);
  XMapRaised(display, sink->window_);
  XEvent event;
  do {
    XWindowEvent(display, sink->window_, StructureNotifyMask, &event);
  } while (event.type != MapNotify);

  sink->im_ = XOpenIM(display, nullptr, nullptr, nullptr);
  if (sink->im_ != nullptr) {
    sink->ic_ = XCreateIC(sink->im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                          XNClientWindow, sink->window_, XNFocusWindow, sink->window_, nullptr);
  }
  if (sink->ic_ == nullptr) {
    error = "cannot create an X input context";
    return nullptr;
  }
  XSetInputFocus(display, sink->window_, RevertToParent, CurrentTime);
  // Another client may hold the keyboard for a moment (another suite on the same server).
  int grab = AlreadyGrabbed;
  for (int attempt = 0; attempt < 100 && grab != GrabSuccess; ++attempt) {
    grab = XGrabKeyboard(display, sink->window_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (grab != GrabSuccess) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (grab != GrabSuccess) {
    error = "cannot take the keyboard";
    return nullptr;
  }
  // Told of each change of the keyboard map, in order with the keys, as toolkits are: Xlib's
  // own refresh when a key is next looked up can miss a change among a backlog of events.
  int opcode = 0, xkbError = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(display, &opcode, &sink->xkbEventBase_, &xkbError, &major, &minor)) {
    error = "no XKB on the X display";
    return nullptr;
  }
  XkbSelectEvents(display, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
  // Xlib reads the keyboard map at the first key lookup. An application that has been running
  // a while has done that long ago; so does this one, before anything is typed to it.
  XKeyEvent probe{};
  probe.type = KeyPress;
  probe.display = display;
  probe.keycode = XKeysymToKeycode(display, XK_a);
  char text[8];
  KeySym sym = NoSymbol;
  XLookupString(&probe, text, sizeof text, &sym, nullptr);
  XSync(display, False);
  return sink;
}

XTextSink::~XTextSink() {
  if (display_ == nullptr) return;
  XUngrabKeyboard(display_, CurrentTime);
  if (ic_ != nullptr) XDestroyIC(ic_);
  if (im_ != nullptr) XCloseIM(im_);
  XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

// Reads the queued events; returns how many characters have arrived so far.
std::size_t XTextSink::Drain() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == xkbEventBase_) {
      auto& xkb = reinterpret_cast<XkbEvent&>(event);
      if (xkb.any.xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(&xkb.map);
      continue;
    }
    if (XFilterEvent(&event, None) || event.type != KeyPress) continue;
    char buffer[64];
    KeySym sym = NoSymbol;
    Status status = 0;
    const int length = Xutf8LookupString(ic_, &event.xkey, buffer, sizeof buffer, &sym, &status);
    if (status == XLookupChars || status == XLookupBoth) utf8_.append(buffer, length);
  }
  std::size_t characters = 0;
  for (char byte : utf8_) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return characters;
}

std::string XTextSink::Receive(std::size_t count, std::chrono::milliseconds timeout) {
  const Deadline deadline{timeout};
  while (Drain() < count) {
    const int left = deadline.MillisecondsLeft();
    if (left == 0) break;
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    poll(&fd, 1, left);
  }
  // Whatever else the server has queued for us comes too, so extra characters show up.
  XSync(display_, False);
  Drain();
  std::string text = Utf8ToCp1252(utf8_);
  utf8_.clear();
  return text;
}

}  // namespace qv::test
