// quorvane: one instance per user, living in the tray, linking the PC to the terminal.
#include <QApplication>
#include <QSystemTrayIcon>
#include <clocale>
#include <iostream>

#include "app/InstanceLock.h"
#include "app/MainWindow.h"
#include "app/QtUiLoop.h"
#include "app/StopSignals.h"
#include "app/UserDialogs.h"
#include "common/Clock.h"
#include "config/AppSettings.h"
#include "config/ConfigPath.h"
#include "keys/FileVersion.h"
#include "keys/SystemKeyboard.h"

int main(int argc, char** argv) {
  using namespace qv;
  app::HoldStopSignals();
  // Before anything else: a second copy ends silently, without a window or a port access.
  const app::InstanceLock instance(app::InstanceLock::DefaultPath());
  if (instance.State() == app::InstanceState::kAlreadyRunning) return 0;

  QApplication application(argc, argv);
  QApplication::setApplicationName(app::kAppTitle);
  // The window lives on in the tray when hidden; only its closing ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  // Figures are written with "." whatever the user's locale; day names follow the locale.
  std::setlocale(LC_NUMERIC, "C");

  AppSettings settings;
  app::UserDialogs dialogs;
  app::TFMain* window = nullptr;
  app::QtUiLoop loop([&window](const std::string& message) {
    if (window) {
      window->ShowError(message);
    } else {
      std::cerr << message << ".\n";
    }
  });

  const SystemKeyboard keyboard = OpenSystemKeyboard();
  app::MainWindowSetup setup;
  setup.executablePath = ExecutablePath();
  setup.clock = &SteadyClock::Instance();
  setup.keyboard = keyboard.api.get();
  setup.keyboardError = keyboard.error;
  setup.fileVersion = [] { return FileVersionString(ExecutablePath()); };
  setup.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
  // A close may come before the main loop runs (a stop request while the start's message box
  // is up): exit() ends the box's loop, and the flag keeps the main loop from starting.
  bool closed = false;
  setup.onClosed = [&closed] {
    closed = true;
    QCoreApplication::exit(0);
  };

  app::TFMain mainWindow(settings, std::move(setup), dialogs, loop);
  window = &mainWindow;
  // The end of the session closes the window like any close: the port is closed on the way.
  const app::StopSignals stopSignals([&mainWindow] { mainWindow.close(); });
  mainWindow.Start();
  const int result = closed ? 0 : QApplication::exec();
  window = nullptr;
  return result;
}
