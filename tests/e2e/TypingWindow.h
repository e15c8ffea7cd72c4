#pragma once
// A small X client of the test's own: a focused window that records the text of every key
// press it gets, to see what the program types.
//
//   TypingWindow()          opens $DISPLAY, maps a window and gives it the input focus
//   WaitForText(n, t)       the text typed so far, once it has n bytes or t has passed
//
// Key presses become text through XLookupString, as an ordinary application reads them
// (Return gives "\r", Tab "\t"). Used from the test thread only.
#include <chrono>
#include <string>

typedef struct _XDisplay Display;

namespace qv::test {

class TypingWindow {
 public:
  TypingWindow();
  ~TypingWindow();
  TypingWindow(const TypingWindow&) = delete;
  TypingWindow& operator=(const TypingWindow&) = delete;
  std::string WaitForText(size_t bytes, std::chrono::milliseconds timeout);

 private:
  void Pump();
  Display* display_;
  unsigned long window_;
  std::string text_;
};

}  // namespace qv::test
