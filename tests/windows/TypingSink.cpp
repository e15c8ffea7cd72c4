// qv-typing-sink: a small Win32 window with the focus, for the keyboard modes of quorvane.exe
// under Wine (keystrokes stay inside Wine, so the text must be read there too).
//
//   qv-typing-sink.exe OUTPUT [SECONDS]
//
// Shows a multi-line Unicode EDIT control (as in the usual editors, it holds characters, not
// bytes of a code page), takes the foreground and the focus, and rewrites OUTPUT with the
// control's text in UTF-16LE, as Windows holds it (a typed Enter reads "\r\n"), whenever it
// changes. Ends after SECONDS (default 60) or when its window is closed.
#include <cstdio>
#include <cstdlib>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT_PTR kEndTimer = 2;

HWND edit = nullptr;
std::string outputPath;
std::wstring lastWritten;

std::wstring EditText() {
  const int length = GetWindowTextLengthW(edit);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), length + 1)));
  return text;
}

void WriteTextIfChanged() {
  const std::wstring text = EditText();
  if (text == lastWritten) return;
  const std::string partial = outputPath + ".part";
  if (FILE* file = std::fopen(partial.c_str(), "wb")) {
    std::fwrite(text.data(), sizeof(wchar_t), text.size(), file);
    std::fclose(file);
    MoveFileExA(partial.c_str(), outputPath.c_str(), MOVEFILE_REPLACE_EXISTING);
    lastWritten = text;
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kEndTimer) {
        DestroyWindow(window);
      } else {
        WriteTextIfChanged();
      }
      return 0;
    case WM_SIZE:
      MoveWindow(edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_SETFOCUS:
      SetFocus(edit);
      return 0;
    case WM_DESTROY:
      WriteTextIfChanged();
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: qv-typing-sink.exe OUTPUT [SECONDS]\n", stderr);
    return 2;
  }
  outputPath = argv[1];
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"QvTypingSink";
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, L"QvTypingSink", L"Typing sink", WS_OVERLAPPEDWINDOW, 50, 50,
                                420, 200, nullptr, nullptr, instance, nullptr);
  // One long line rather than wrapped ones: Wine's multi-line EDIT control stops answering when
  // it wraps a long line of the code page's rarer characters.
  edit = CreateWindowExW(
      0, L"EDIT", L"",
      WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN, 0, 0,
      420, 200, window, nullptr, instance, nullptr);
  if (window == nullptr || edit == nullptr) return 1;
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  SetFocus(edit);
  // An empty file says the window is up and has the focus.
  WriteTextIfChanged();
  if (FILE* file = std::fopen(outputPath.c_str(), "ab")) std::fclose(file);
  SetTimer(window, kPollTimer, 100, nullptr);
  SetTimer(window, kEndTimer, static_cast<UINT>(seconds) * 1000, nullptr);
  // The wide calls keep a typed character whole on its way to the control.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
