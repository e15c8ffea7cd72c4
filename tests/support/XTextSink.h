#pragma once
// A small X client that receives typed text: its own window, holding the keyboard, turning
// each KeyPress into text the way an ordinary X application does (Xutf8LookupString through
// Xlib's own input method), and following each change of the keyboard map in order with the
// keys, as toolkits do. Used by the typing tests and the typing benchmark.
//
//   XTextSink::Open()          connects to $DISPLAY, maps the window, takes focus and the
//                              keyboard; `error` says what failed
//   Receive(count, timeout)    the Windows-1252 text of the key presses received, once
//                              `count` characters have arrived (or the timeout has passed),
//                              plus anything else already queued behind them
//
// The keyboard grab makes the typed keys come here even if another client takes the focus.
// Thread: one thread.
#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <string>

namespace qv::test {

class XTextSink {
 public:
  static std::unique_ptr<XTextSink> Open(std::string& error);
  ~XTextSink();
  XTextSink(const XTextSink&) = delete;
  XTextSink& operator=(const XTextSink&) = delete;

  std::string Receive(std::size_t count, std::chrono::milliseconds timeout);

 private:
  XTextSink() = default;
  std::size_t Drain();

  Display* display_ = nullptr;
  Window window_ = 0;
  XIM im_ = nullptr;
  XIC ic_ = nullptr;
  int xkbEventBase_ = 0;
  std::string utf8_;
};

}  // namespace qv::test
