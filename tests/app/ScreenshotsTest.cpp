// Pictures of every window, as a user sees them. They go to $QV_SCREENSHOT_DIR when it is set
// (the project keeps them in docs/screenshots), else to the build folder.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QRadioButton>

#include "QtApp.h"
#include "RecordingDialogs.h"
#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "app/QtUiLoop.h"
#include "app/TransferStatusDisplay.h"
#include "app/TransferStatusWindow.h"
#include "common/Clock.h"
#include "config/AppSettings.h"
#include "config/SettingsDialog.h"
#include "link/TerminalLink.h"
#include "support/TempDir.h"

namespace qv::app {
namespace {

QString ShotFolder() {
  const QByteArray chosen = qgetenv("QV_SCREENSHOT_DIR");
  const QString folder = chosen.isEmpty() ? QStringLiteral("screenshots") : QString(chosen);
  QDir().mkpath(folder);
  return folder;
}

void Save(QWidget& widget, const char* name) {
  // As a user sees it: after the layouts have taken in what the showing changed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const QPixmap shot = widget.grab();
  ASSERT_FALSE(shot.isNull()) << name;
  const QString path = ShotFolder() + QLatin1Char('/') + QLatin1String(name);
  EXPECT_TRUE(shot.save(path)) << path.toStdString();
}

std::string Ini(const char* mode, const std::string& device) {
  return std::string(
             "[Port Configuration]\nPorta=1\nBaudRate=9600\nParity=0\nDataBits=8\n"
             "StopBits=1\nControlloFlusso=NESSUNO\n[File Configuration]\n"
             "NomeFile=/home/operatore/letture.txt\nNomeCartella=/home/operatore/invio/\n"
             "Overwrite=0\n[Modality]\nModo=") +
         mode + "\n[Device Map]\nCOM1=" + device + "\n";
}

// A first start without a configuration: the status log says what is missing and where the
// settings will be written.
TEST(Screenshots, FirstRun) {
  test::QtApp();
  qv::test::TempDir dir;
  AppSettings settings;
  test::RecordingDialogs dialogs;
  TFMain* window = nullptr;
  QtUiLoop loop([&](const std::string& m) { window->ShowError(m); });
  MainWindowSetup setup;
  setup.executablePath = dir.File("quorvane");
  setup.clock = &SteadyClock::Instance();
  setup.fileVersion = [] { return std::string("1.6.0.0"); };
  setup.sleep = [](std::chrono::milliseconds) {};
  TFMain main(settings, std::move(setup), dialogs, loop);
  window = &main;
  main.Start();  // minimised to the task bar: a restore would run the start's checks again
  Save(main, "first-run.png");
}

TEST(Screenshots, EveryWindow) {
  test::QtApp();
  qv::test::TempDir dir;
  int master = -1, slave = -1;
  char ptyName[256];
  ASSERT_EQ(openpty(&master, &slave, ptyName, nullptr, nullptr), 0);
  const std::string device = ptyName;

  AppSettings settings;
  test::RecordingDialogs dialogs;
  TFMain* window = nullptr;
  QtUiLoop loop([&](const std::string& m) { window->ShowError(m); });
  MainWindowSetup setup;
  setup.executablePath = dir.File("quorvane");
  setup.clock = &SteadyClock::Instance();
  setup.fileVersion = [] { return std::string("1.6.0.0"); };
  setup.sleep = [](std::chrono::milliseconds) {};
  TFMain main(settings, std::move(setup), dialogs, loop);
  window = &main;

  dir.Write("quorvane.INI", Ini("KR418", device));
  main.Start();
  main.showNormal();
  main.LogStatus(" Ricevuto record di 23 caratteri");
  main.LogData("@1 23");
  main.LogData("@3 1843");
  main.LogData("0001;8001234567890;12");
  Save(main, "main-window.png");

  for (const auto& [mode, shot] : {std::pair{"KR418", "settings-kr418.png"},
                                   {"VO61/VU51", "settings-vo61-vu51.png"},
                                   {"EMULAZIONE TASTIERA", "settings-emulazione-tastiera.png"}}) {
    dir.Write("quorvane.INI", Ini(mode, device));
    dialogs.onModal = [name = shot](QDialog& dialog) { Save(dialog, name); };
    main.Action("MnConfigurazione")->trigger();
  }

  dialogs.onModal = [](QDialog& dialog) { Save(dialog, "about.png"); };
  main.Action("About")->trigger();

  // A transfer under way: 455 of 1000 bytes after five seconds on a 9600 bit/s line.
  TransferFigures figures;
  figures.protocolName = "Kermit";
  figures.checkName = "Checksum";
  figures.fileName = "/home/operatore/invio/listino_dic.txt";
  figures.fileSize = 1000;
  figures.blockLen = 80;
  figures.bytesTransferred = 455;
  figures.bytesRemaining = 545;
  figures.elapsedTicks = 91;
  figures.lineBitsPerSecond = 9600;
  figures.estimateSeconds = 11;
  figures.elapsedSeconds = 5;
  figures.remainingSeconds = 6;
  figures.windowsInUse = 1;
  figures.statusMessage = "OK";
  TransferStatusWindow& status = main.MyProtocolStatus().Window();
  status.Fill(FormatTransferStatus(figures));
  main.ShowTransferStatus(true);
  Save(status, "transfer-status.png");
  main.ShowTransferStatus(false);

  close(master);
  close(slave);
}

}  // namespace
}  // namespace qv::app
