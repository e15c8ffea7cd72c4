#pragma once
// The X server the run gives (test.sh starts Xvfb), with a text sink of the test's own holding
// its keyboard, and the program's keyboard open on it: the X11 desktop of the typing suites
// (see tests/keys/RecordDeliveryTyping.h for what a desktop offers). Without a server the test
// fails: a skip would let a build that never typed a key pass. Thread: the test's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "keys/SystemKeyboard.h"
#include "support/XTextSink.h"

namespace qv::test {

class X11Desktop {
 public:
  static constexpr const char* kInterface = "X11 (XTest)";
  static std::string Reported(const std::string& bytes) { return bytes; }

  void Open() {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server: run under Xvfb (test.sh)";
    std::string error;
    sink_ = XTextSink::Open(error);
    ASSERT_NE(sink_, nullptr) << error;
    keyboard_ = OpenSystemKeyboard();
    ASSERT_NE(keyboard_.api, nullptr) << keyboard_.error;
  }
  KeyboardApi* Keyboard() { return keyboard_.api.get(); }
  // Everything received since Open(), once it holds `count` characters or the time-out passed.
  std::string Typed(size_t count, std::chrono::milliseconds timeout) {
    if (count > received_.size()) received_ += sink_->Receive(count - received_.size(), timeout);
    return received_;
  }

 private:
  std::unique_ptr<XTextSink> sink_;
  SystemKeyboard keyboard_;
  std::string received_;
};

}  // namespace qv::test
