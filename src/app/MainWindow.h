#pragma once
// MainWindow: the main window. It shows the status and data logs, carries the commands (menu
// "Gestione", "About", "Chiudi ad Icona"), lives in the tray, trims its logs, and is the
// UiServices through which the terminal link reaches the user.
//
//   MainWindow(settings, setup, dialogs, loop)   builds the window and starts TimerTrim; the
//                           title is "Quorvane", or "Quorvane - <INI name>" for an INI named
//                           on the command line, which the tray's hint also shows from the start
//   Start()                 the first show: minimised (into the tray when there is one), then
//                           LoadSettingsAndConnect
//   LoadSettingsAndConnect()  load settings; report missing port settings or else connect;
//                           warn when no data file is named
//   SendToTray()            "Chiudi ad Icona": the tray hint on, the window into the tray (or,
//                           without a tray, minimised to the task bar)
//   RestoreFromTray()       normal state, shown, in front, icon removed, loaded and connected again
//   BringForward()          RestoreFromTray for a second start of the program, guarded
//   CloseForSessionEnd()    the session's end or a stop request: closes without asking (every
//                           other close, "Uscita", Alt+F4 or a task bar's close, asks first, so
//                           that a stray click never silently stops the collection)
//   TrimLogs()              one TimerTrim tick
//   Link()                  the terminal side (port, receiver, upload)
//   the named controls      for tests and screenshots
//
// Every handler runs guarded: an exception that escapes it is shown in the standard error box
// (its message followed by ".") and the program goes on.
// Thread: UI thread only.
#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "common/UiServices.h"
#include "config/ConfigPath.h"

class QAction;
class QCheckBox;
class QDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qv {
struct AppSettings;
class Clock;
class KeyboardApi;
class TerminalLink;
class SettingsDialog;
class UiLoop;
}  // namespace qv

namespace qv::forward {
class Forwarder;
}

namespace qv::app {

class AboutBox;
class UserDialogs;
class TransferStatusDisplay;

// What the window is built with, besides the settings, the dialogs and the loop.
struct MainWindowSetup {
  std::string executablePath;  // the configuration file is found from it
  // The INI named on the command line (a full path); empty: the usual one. Its base name goes
  // into the title and the tray's hint, so that the copies for several devices are told apart.
  std::string configPath;
  const Clock* clock = nullptr;              // the port's timer triggers
  KeyboardApi* keyboard = nullptr;           // null: the typing modes report why
  std::string keyboardError;                 // that reason
  std::function<std::string()> fileVersion;  // the About box's version text
  // Whether a system tray exists now (QSystemTrayIcon::isSystemTrayAvailable()); empty: never.
  // Asked at the start and then, while there is none, every `trayWatchEvery`: a panel started
  // after the program (an autostart that races it) still gets the program's icon.
  std::function<bool()> trayPresent;
  std::chrono::milliseconds trayWatchEvery{5000};
  // Runs once the window has closed for good (the application then ends).
  std::function<void()> onClosed;
  // The blocking waits of UiServices::Sleep; empty: a real sleep of the UI thread. Tests count
  // them instead of waiting out the product's seconds.
  std::function<void(std::chrono::milliseconds)> sleep;
};

class MainWindow final : public QMainWindow, public UiServices {
 public:
  MainWindow(AppSettings& settings, MainWindowSetup setup, UserDialogs& dialogs, UiLoop& loop);
  ~MainWindow() override;

  void Start();
  void LoadSettingsAndConnect();
  void SendToTray();
  void RestoreFromTray();
  void BringForward();
  void CloseForSessionEnd();
  void TrimLogs();

  TerminalLink& Link() { return *link_; }
  QPlainTextEdit* MemoStato() const { return memoStato_; }
  QPlainTextEdit* MemoDati() const { return memoDati_; }
  QCheckBox* CkValoreAscii() const { return ckValoreAscii_; }
  QTimer& TimerTrim() { return timerTrim_; }
  QSystemTrayIcon& TrayIcon() { return trayIcon_; }
  TransferStatusDisplay& StatusDisplay() { return *statusDisplay_; }
  QAction* Action(const QString& objectName) const;

  // UiServices
  void LogStatus(std::string_view text) override;
  void LogData(std::string_view text) override;
  void ClearLogs() override;
  void MessageBox(std::string_view text) override;
  void ShowError(std::string_view message) override;
  bool AsciiViewTicked() const override;
  void ShowTransferStatus(bool visible) override;
  void Sleep(std::chrono::milliseconds duration) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  void BuildTray();
  void Guarded(const std::function<void()>& handler);
  void BtConfSerialeClick();
  void AboutClick();
  void BtUscitaClick();
  void IntoTray();
  void WatchForTray();
  void Notify(std::string_view text);     // a status line and the notice box with the same text
  ConfigEnvironment Environment() const;  // where the settings are, for loads

  AppSettings& settings_;
  MainWindowSetup setup_;
  UserDialogs& dialogs_;
  UiLoop& loop_;
  std::unique_ptr<TerminalLink> link_;
  // Started by the first LoadSettingsAndConnect whose configuration file has a "[Forwarding]"
  // section.
  std::unique_ptr<forward::Forwarder> forwarder_;
  bool forwardingRead_ = false;
  bool sessionEnding_ = false;            // the close under way needs no question
  bool trayAvailable_ = false;            // a tray was found, at the start or by trayWatch_
  bool noConfigurationReported_ = false;  // the first start's advice is given once a run
  bool sentToTaskBar_ = false;            // minimised by us with no tray: a restore reloads
  QString title_;                         // "Quorvane", with the INI's name when it was named

  QPlainTextEdit* memoStato_ = nullptr;
  QPlainTextEdit* memoDati_ = nullptr;
  QCheckBox* ckValoreAscii_ = nullptr;
  QPushButton* btConnetti_ = nullptr;
  QPushButton* btDisconnetti_ = nullptr;
  QPushButton* btConfSeriale_ = nullptr;
  QPushButton* btUscita_ = nullptr;
  QPushButton* btIconizza_ = nullptr;
  QTimer timerTrim_;
  QTimer trayWatch_;  // runs only while there is no tray
  QSystemTrayIcon trayIcon_;
  std::unique_ptr<QMenu> trayPopup_;
  QPointer<AboutBox> about_;
  QPointer<SettingsDialog> settaPorta_;
  std::unique_ptr<TransferStatusDisplay> statusDisplay_;
};

}  // namespace qv::app
