// qv-window-shot: drives and photographs windows of another Windows program under Wine, for the
// documentation's screenshots (scripts/windows-test.sh with QV_WINDOWS_SCREENSHOTS).
//
//   qv-window-shot.exe STEP...
//     wait TITLE        waits (10 s) for a visible top-level window so titled and brings it forward
//     keys K1,K2,...    types keys into the foreground window: alt, enter, escape, tab, space,
//                       up, down, left, right
//     shot TITLE FILE   brings the window forward and saves what the screen shows of it as PNG
//
// Where several windows share the title, the largest is meant (a message box is smaller than
// the main window). Exits 1 when a window does not come or a picture cannot be saved.
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <map>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

struct Search {
  std::wstring title;
  HWND found = nullptr;
  long area = 0;
};

BOOL CALLBACK Visit(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  RECT rect;
  if (!IsWindowVisible(window) || search->title != title || !GetWindowRect(window, &rect)) {
    return TRUE;
  }
  const long area = (rect.right - rect.left) * (rect.bottom - rect.top);
  if (area > search->area) {
    search->found = window;
    search->area = area;
  }
  return TRUE;
}

// Brings the window forward; true once it is the foreground window, false at the deadline.
bool BringForward(HWND window, const QDeadlineTimer& deadline) {
  SetForegroundWindow(window);
  while (GetForegroundWindow() != window) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(20);
  }
  return true;
}

HWND WaitFor(const QString& title) {
  const QDeadlineTimer deadline(10000);
  do {
    Search search{title.toStdWString()};
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr && BringForward(search.found, deadline)) return search.found;
    QThread::msleep(100);
  } while (!deadline.hasExpired());
  std::fprintf(stderr, "qv-window-shot: no window \"%s\" in the foreground\n",
               title.toLocal8Bit().constData());
  return nullptr;
}

void Press(WORD key) {
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
  // A key may open a menu, whose popup must hold the focus before the next key comes. Windows
  // tells another process nothing of when that is, so this pause is the program's time to react.
  QThread::msleep(250);
}

bool Keys(const QString& list) {
  static const std::map<QString, WORD> kKeys = {
      {"alt", VK_MENU},  {"enter", VK_RETURN}, {"escape", VK_ESCAPE},
      {"tab", VK_TAB},   {"space", VK_SPACE},  {"up", VK_UP},
      {"down", VK_DOWN}, {"left", VK_LEFT},    {"right", VK_RIGHT}};
  for (const QString& name : list.split(',')) {
    const auto key = kKeys.find(name);
    if (key == kKeys.end()) {
      std::fprintf(stderr, "qv-window-shot: unknown key %s\n", name.toLocal8Bit().constData());
      return false;
    }
    Press(key->second);
  }
  return true;
}

bool Shot(const QString& title, const QString& file) {
  HWND window = WaitFor(title);
  if (window == nullptr) return false;
  // Painted now, before the picture is taken: with RDW_UPDATENOW the window's own thread has
  // handled the WM_PAINT when RedrawWindow returns.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT rect;
  GetWindowRect(window, &rect);
  const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(
      0, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  if (!picture.save(file, "PNG")) {
    std::fprintf(stderr, "qv-window-shot: cannot save %s\n", file.toLocal8Bit().constData());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& step = args[i];
    bool done = false;
    if (step == "wait" && i + 1 < args.size()) {
      done = WaitFor(args[++i]) != nullptr;
    } else if (step == "keys" && i + 1 < args.size()) {
      done = Keys(args[++i]);
    } else if (step == "shot" && i + 2 < args.size()) {
      done = Shot(args[i + 1], args[i + 2]);
      i += 2;
    }
    if (!done) return 1;
  }
  return 0;
}
