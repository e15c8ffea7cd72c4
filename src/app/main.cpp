// quorvane: one instance per user and INI, living in the tray, linking the PC to the terminal.
#include <QApplication>
#include <QSystemTrayIcon>
#include <QTranslator>
#include <clocale>
#include <cstdlib>
#include <iostream>

#include "app/ConfigKey.h"
#include "app/InstanceLock.h"
#include "app/MainWindow.h"
#include "app/QtTranslations.h"
#include "app/QtUiLoop.h"
#include "app/QuitRunningCopy.h"
#include "app/RunningFileVersion.h"
#include "app/ServiceHandOver.h"
#include "app/StartChecks.h"
#include "app/StopSignals.h"
#include "app/UserDialogs.h"
#include "app/WindowCall.h"
#include "common/BuildInfo.h"
#include "common/Clock.h"
#include "config/AppSettings.h"
#include "config/ConfigPath.h"
#include "keys/OnDemandKeyboard.h"
#include "keys/SystemKeyboard.h"

namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qv;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // The service needs no display: it runs without Qt's GUI libraries, in a program of its own
  // that reads the whole command line.
  if (app::ParseStartOptions(args).service) return app::HandOverToService(argv);
  if (const auto answer = app::AnswerCommandLine(args, build::kFileVersion)) {
    app::PrintAnswer(*answer);
    return answer->exitStatus;
  }
  const app::StartOptions options = app::ParseStartOptions(args);
  app::HoldStopSignals();
  // The usual INI keeps the usual names, which an installer's "--quit" and an older copy use;
  // another INI has names of its own, so that its copy runs beside the usual one.
  const std::string configPath =
      options.configPath.empty()
          ? std::string()
          : NamedConfigPath(options.configPath, ExecutablePath(), SystemConfigEnvironment());
  const std::string lockPath = app::InstanceLock::PathForConfig(configPath);
  if (options.quit) {
    const QCoreApplication caller(argc, argv);  // the local socket's event machinery
    const app::QuitOutcome outcome =
        app::QuitRunningCopy(lockPath, app::WindowCallPath(lockPath), app::kQuitLimit);
    const app::CommandLineAnswer answer = app::QuitAnswer(outcome, app::kQuitLimit);
    app::PrintAnswer(answer);
    return answer.exitStatus;
  }
  // Before anything else: a second copy brings the first one's window forward and ends,
  // without a window or a port access of its own.
  const app::InstanceLock instance(lockPath);
  const std::string callPath = app::WindowCallPath(lockPath);
  if (instance.State() == app::InstanceState::kAlreadyRunning) {
    // The service has no window to bring forward: say who serves the INI instead of leaving
    // the user to wonder why nothing opens.
    if (instance.Holder() && instance.Holder()->role == app::InstanceRole::kService) {
      const std::string ini = configPath.empty()
                                  ? ChooseConfigPath(ExecutablePath(), SystemConfigEnvironment())
                                  : configPath;
      app::PrintAnswer(app::InUseAnswer(ini, *instance.Holder()));
      return 1;
    }
    const QCoreApplication caller(argc, argv);  // the local socket's event machinery
    app::CallRunningWindow(callPath, app::WindowRequest::kShow);
    return 0;
  }
  std::optional<std::string> noDisplay = app::DisplayProblem(Variable);
  if (!noDisplay) noDisplay = app::UnreachableX11Display(Variable);
  if (noDisplay) {
    std::cerr << *noDisplay << "\n";
    return 1;
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName(app::kAppTitle);
  if (QTranslator* italian = app::ItalianQtTranslator(&application)) {
    QApplication::installTranslator(italian);
  }
  // The window lives on in the tray when hidden; only its closing ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  // Figures are written with "." whatever the user's locale; day names follow the locale.
  std::setlocale(LC_NUMERIC, "C");

  AppSettings settings;
  app::UserDialogs dialogs;
  app::MainWindow* window = nullptr;
  app::QtUiLoop loop([&window](const std::string& message) {
    if (window) {
      window->ShowError(message);
    } else {
      std::cerr << message << ".\n";
    }
  });

  // Opened by the first typed record: on GNOME and KDE opening asks the user for approval.
  OnDemandKeyboard keyboard(
      [key = configPath.empty() ? std::string() : app::ConfigKey(configPath)] {
        return OpenSystemKeyboard(key);
      });
  app::MainWindowSetup setup;
  setup.executablePath = ExecutablePath();
  setup.configPath = configPath;
  setup.clock = &SteadyClock::Instance();
  setup.keyboard = &keyboard;
  setup.fileVersion = app::RunningFileVersion;
  setup.trayPresent = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  // A close may come before the main loop runs (a stop request while the start's message box
  // is up): exit() ends the box's loop, and the flag keeps the main loop from starting.
  bool closed = false;
  setup.onClosed = [&closed] {
    closed = true;
    QCoreApplication::exit(0);
  };

  app::MainWindow mainWindow(settings, std::move(setup), dialogs, loop);
  window = &mainWindow;
  // The end of the session closes the window without a question: the port is closed on the way.
  const app::StopSignals stopSignals([&mainWindow] { mainWindow.CloseForSessionEnd(); });
  // An installer's "--quit" ends the program as the session's end does: port closed, no question.
  const app::WindowCallListener windowCall(callPath, [&mainWindow](app::WindowRequest request) {
    if (request == app::WindowRequest::kQuit) {
      mainWindow.CloseForSessionEnd();
    } else {
      mainWindow.BringForward();
    }
  });
  mainWindow.Start();
  const int result = closed ? 0 : QApplication::exec();
  window = nullptr;
  return result;
}
