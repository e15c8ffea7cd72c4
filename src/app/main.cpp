// quorvane: one instance per user, living in the tray, linking the PC to the terminal.
#include <QApplication>
#include <QSystemTrayIcon>
#include <clocale>
#include <iostream>

#include "app/InstanceLock.h"
#include "app/MainWindow.h"
#include "app/QtUiLoop.h"
#include "app/UserDialogs.h"
#include "common/Clock.h"
#include "config/AppSettings.h"
#include "config/ConfigPath.h"
#include "keys/FileVersion.h"
#include "keys/SystemKeyboard.h"

int main(int argc, char** argv) {
  using namespace qv;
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
  setup.onClosed = [] { QCoreApplication::quit(); };

  app::TFMain mainWindow(settings, std::move(setup), dialogs, loop);
  window = &mainWindow;
  mainWindow.Start();
  const int result = QApplication::exec();
  window = nullptr;
  return result;
}
