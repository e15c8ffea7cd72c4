// Text typed through the Win32 keyboard arrives in an EDIT control of the test's own, the way a
// record reaches the window with the focus.
#include <gtest/gtest.h>

#include <string>

#include "keys/Keystrokes.h"
#include "keys/SystemKeyboard.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace qv {
namespace {

// A focused EDIT control; the text it holds once the posted input has been handled.
class EditWindow {
 public:
  EditWindow() {
    window_ = CreateWindowExA(0, "EDIT", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE | ES_AUTOHSCROLL, 10,
                              10, 400, 60, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window_ == nullptr) return;
    SetForegroundWindow(window_);
    SetFocus(window_);
    Pump();
  }
  ~EditWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
  }
  bool Ready() const { return window_ != nullptr && GetFocus() == window_; }

  std::string Text() {
    Pump();
    char text[512] = {};
    GetWindowTextA(window_, text, sizeof text);
    return text;
  }

 private:
  // Input reaches the window's queue a little after it is posted: handle messages until the
  // queue has stayed empty for a while.
  static void Pump() {
    for (int idle = 0; idle < 20;) {
      MSG msg;
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        idle = 0;
      } else {
        ++idle;
        Sleep(10);
      }
    }
  }

  HWND window_ = nullptr;
};

TEST(Win32Keyboard, TypedTextArrivesInTheFocusedWindow) {
  SystemKeyboard keyboard = OpenSystemKeyboard();
  ASSERT_NE(keyboard.api, nullptr) << keyboard.error;
  EditWindow edit;
  if (!edit.Ready()) GTEST_SKIP() << "no desktop to give an EDIT control the focus";
  TypeText(*keyboard.api, "Lotto 42;AB-7");
  EXPECT_EQ(edit.Text(), "Lotto 42;AB-7");
}

}  // namespace
}  // namespace qv
