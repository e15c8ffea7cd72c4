// Text typed through the Win32 keyboard arrives in an EDIT control of the test's own, the way a
// record reaches the window with the focus: every Windows-1252 character exact, whether the
// layout has a key for it or not.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/Cp1252.h"
#include "keys/Keystrokes.h"
#include "keys/SystemKeyboard.h"
#include "support/OffLayoutText.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace qv {
namespace {

// A focused Unicode EDIT control, as in the usual editors: it holds the characters typed, not
// their bytes in some code page.
class EditWindow {
 public:
  EditWindow() {
    window_ =
        CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10,
                        400, 60, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window_ == nullptr) return;
    SetForegroundWindow(window_);
    SetFocus(window_);
    HandleMessages(std::chrono::milliseconds(50));
  }
  ~EditWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
  }
  EditWindow(const EditWindow&) = delete;
  EditWindow& operator=(const EditWindow&) = delete;

  bool Ready() const { return window_ != nullptr && GetFocus() == window_; }

  void Clear() {
    SetWindowTextW(window_, L"");
    HandleQueued();
  }

  // The control's text once it reads `expected`, or as it stands after 5 s of waiting for the
  // input posted to reach it.
  std::wstring WaitForText(const std::wstring& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::wstring text = Text();
    while (text != expected && std::chrono::steady_clock::now() < deadline) {
      HandleMessages(std::chrono::milliseconds(50));
      text = Text();
    }
    return text;
  }

 private:
  std::wstring Text() const {
    const int length = GetWindowTextLengthW(window_);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window_, text.data(), length + 1)));
    return text;
  }

  // Handles what is queued, then waits at most `wait` for more input and handles that too.
  // The wide calls keep each character whole on its way to the control.
  static void HandleMessages(std::chrono::milliseconds wait) {
    HandleQueued();
    if (wait.count() == 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(wait.count()), QS_ALLINPUT);
    HandleQueued();
  }
  static void HandleQueued() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  HWND window_ = nullptr;
};

// The characters of Windows-1252 bytes, as the control holds them.
std::wstring Characters(const std::string& bytes) {
  std::wstring text;
  for (const char byte : bytes) {
    text += static_cast<wchar_t>(Cp1252ToUnicode(static_cast<uint8_t>(byte)));
  }
  return text;
}

// Every character of Windows-1252 that a record can carry: printable ASCII, then the rest of
// the code page (its defined bytes 0x80-0x9F and 0xA0-0xFF).
std::string EveryCp1252Character() {
  std::string text;
  for (int byte = 0x20; byte <= 0x7E; ++byte) text += static_cast<char>(byte);
  return text + test::OffLayoutText(0x80 - 5);
}

TEST(Win32Keyboard, TypedTextArrivesExactInTheFocusedWindow) {
  SystemKeyboard keyboard = OpenSystemKeyboard();
  ASSERT_NE(keyboard.api, nullptr) << keyboard.error;
  EditWindow edit;
  if (!edit.Ready()) GTEST_SKIP() << "no desktop to give an EDIT control the focus";
  const struct {
    const char* name;
    std::string text;  // Windows-1252 bytes, as in a record
  } cases[] = {
      {"a record on the layout's keys", "Lotto 42;AB-7"},
      {"accented letters between plain ones", "A \xE8 \xE9 \xDF \x80 \xC0 \xDC Z"},
      // Shift pressed for a layout key must be up again before a character sent as such, and
      // a character sent as such must not stand in for the key that follows it.
      {"layout keys and others alternating",
       "\xC0"
       "a\xC0"
       "A\xE0\xE0"
       "b\x9C"
       "C\x8A"},
      {"every Windows-1252 character", EveryCp1252Character()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    edit.Clear();
    EXPECT_TRUE(TypeText(*keyboard.api, c.text));
    const std::wstring expected = Characters(c.text);
    EXPECT_EQ(edit.WaitForText(expected), expected);
  }
}

}  // namespace
}  // namespace qv
