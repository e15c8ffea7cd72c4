#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>

#include <QProgressBar>

#include "QtApp.h"
#include "RecordingDialogs.h"
#include "app/AboutBox.h"
#include "app/LogTrim.h"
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

using namespace std::chrono_literals;

const QString kSerialMessage = "Controllare i parametri di configurazione della seriale";
const QString kDataFileMessage =
    "Definire nella maschera di configurazione il percorso ed il nome del file memorizzazione "
    "letture";

// A pseudo-terminal standing in for the terminal's serial line.
class Pty {
 public:
  Pty() {
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path_ = name;
  }
  ~Pty() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  const std::string& Path() const { return path_; }
  // Everything the program has written to the line so far.
  std::string Drain() const {
    std::string bytes;
    char chunk[512];
    for (;;) {
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 0) <= 0) return bytes;
      const ssize_t n = read(master_, chunk, sizeof chunk);
      if (n <= 0) return bytes;
      bytes.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int master_ = -1, slave_ = -1;
  std::string path_;
};

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() { test::QtApp(); }

  // The window of a program whose executable sits in a temporary folder.
  MainWindow& Window() {
    if (!window_) {
      MainWindowSetup setup;
      setup.executablePath = dir_.File("quorvane");
      setup.configPath = configPath_;
      setup.clock = &SteadyClock::Instance();
      setup.keyboardError = "no keyboard in this test";
      setup.fileVersion = [] { return std::string("2.10.0.305"); };
      setup.sleep = [this](std::chrono::milliseconds ms) { sleeps_.push_back(ms); };
      setup.onClosed = [this] { ++closed_; };
      setup.trayPresent = [this] {
        ++trayAsked_;
        return trayUp_;
      };
      setup.trayWatchEvery = std::chrono::milliseconds(10);
      window_ = std::make_unique<MainWindow>(settings_, std::move(setup), dialogs_, loop_);
    }
    return *window_;
  }
  void WriteIni(const std::string& text) { dir_.Write("quorvane.INI", text); }
  // Port settings for COM1, which the device map leads to the pseudo-terminal.
  std::string PortIni(const std::string& nomeFile) const {
    return "[Port Configuration]\nPorta=1\nBaudRate=9600\nParity=0\nDataBits=8\nStopBits=1\n"
           "ControlloFlusso=NESSUNO\n[File Configuration]\nNomeFile=" +
           nomeFile + "\n[Modality]\nModo=KR418\n[Device Map]\nCOM1=" + pty_.Path() + "\n";
  }
  bool PortOpen() { return Window().Link().Port().Open(); }

  qv::test::TempDir dir_;
  std::string configPath_;  // named on the command line; empty: the usual INI
  Pty pty_;
  AppSettings settings_;
  test::RecordingDialogs dialogs_;
  QtUiLoop loop_{[this](const std::string& m) { Window().ShowError(m); }};
  std::vector<std::chrono::milliseconds> sleeps_;
  bool trayUp_ = false;
  int trayAsked_ = 0;
  int closed_ = 0;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowTest, WindowCarriesTheControlsOfTheProduct) {
  MainWindow& w = Window();
  w.showNormal();
  EXPECT_EQ(w.windowTitle(), "Quorvane");
  EXPECT_EQ(w.centralWidget()->size(), QSize(598, 444));
  EXPECT_FALSE(w.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                                  Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint));
  EXPECT_EQ(w.findChild<QLabel*>("Label3")->text(), "Stato:");
  EXPECT_EQ(w.findChild<QLabel*>("Label1")->text(), "Dati:");
  EXPECT_FALSE(w.CkValoreAscii()->isChecked());
  EXPECT_FALSE(w.AsciiViewTicked());
  EXPECT_TRUE(w.MemoStato()->isReadOnly());
  EXPECT_TRUE(w.MemoDati()->font().fixedPitch());
  for (const char* hidden : {"BtConnetti", "BtDisconnetti", "BtConfSeriale", "BtUscita"}) {
    EXPECT_TRUE(w.findChild<QPushButton*>(hidden)->isHidden()) << hidden;
  }
  EXPECT_EQ(w.findChild<QPushButton*>("BtIconizza")->text(), "Chiudi ad Icona");
  EXPECT_FALSE(w.findChild<QPushButton*>("BtIconizza")->isHidden());
  for (const auto& [name, text] : {std::pair{"MnConnetti", "Connetti"},
                                   {"MnDisconnetti", "Disconnetti"},
                                   {"MnConfigurazione", "Configurazione"},
                                   {"MnUscita", "Uscita"},
                                   {"About", "About"}}) {
    EXPECT_EQ(w.Action(name)->text(), text) << name;
  }
  EXPECT_FALSE(w.Action("MnIconizza")->isVisible());
  EXPECT_TRUE(w.TimerTrim().isActive());
  EXPECT_EQ(w.TimerTrim().interval(), 120000);
  EXPECT_TRUE(w.TrayIcon().toolTip().isEmpty());
}

TEST_F(MainWindowTest, StartWithoutConfigurationAsksForPortSettingsAndDoesNotConnect) {
  Window().Start();
  EXPECT_EQ(dialogs_.informed, std::vector<QString>{kSerialMessage});
  EXPECT_FALSE(PortOpen());
  // The box does not wait, so the status log keeps, once, that there is no configuration yet,
  // what to do and where the settings dialog will write; no "unknown mode" for a first start.
  const QStringList lines = Window().MemoStato()->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 2) << Window().MemoStato()->toPlainText().toStdString();
  EXPECT_TRUE(
      lines[0].endsWith(" Nessun file di configurazione: Gestione -> Configurazione lo "
                        "crea in " +
                        QString::fromStdString(dir_.File("quorvane.INI"))))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith(" " + kSerialMessage)) << lines[1].toStdString();
  EXPECT_TRUE(Window().isMinimized());
}

TEST_F(MainWindowTest, EmptyDataFileIsReportedAfterTheConnection) {
  WriteIni(PortIni(""));
  Window().Start();
  EXPECT_TRUE(PortOpen());
  EXPECT_EQ(dialogs_.informed, std::vector<QString>{kDataFileMessage});
  EXPECT_TRUE(Window().MemoStato()->toPlainText().contains(" Seriale Aperta "));
  EXPECT_EQ(sleeps_, std::vector<std::chrono::milliseconds>{1000ms});
}

TEST_F(MainWindowTest, AValueThatCannotBeReadEndsTheShowInTheErrorBox) {
  WriteIni("[Port Configuration]\nPorta=uno\n[File Configuration]\nNomeFile=\n");
  Window().Start();
  EXPECT_EQ(dialogs_.failed, std::vector<QString>{"'uno' is not a valid integer value."});
  EXPECT_TRUE(dialogs_.informed.empty());  // neither the serial nor the data-file message
  EXPECT_FALSE(PortOpen());
}

TEST_F(MainWindowTest, RestoringAfterDisconnettiReadsTheSettingsAndReconnects) {
  WriteIni(PortIni(dir_.File("letture.txt")));
  Window().Start();
  ASSERT_TRUE(PortOpen());
  Window().Action("MnDisconnetti")->trigger();
  EXPECT_FALSE(PortOpen());

  Window().findChild<QPushButton*>("BtIconizza")->click();
  EXPECT_EQ(Window().TrayIcon().toolTip(), "Quorvane... Doppio click per il ripristino!");
  // Without a tray the window waits on the task bar rather than vanishing.
  EXPECT_TRUE(Window().isMinimized());
  EXPECT_TRUE(Window().isVisible());

  WriteIni(PortIni(""));  // changed meanwhile: the restore reads it again
  Window().setWindowState(Qt::WindowNoState);
  EXPECT_TRUE(PortOpen());
  EXPECT_EQ(dialogs_.informed, std::vector<QString>{kDataFileMessage});
}

// The copy for a second device: the INI named on the command line is the one loaded (never the
// usual one beside the program), its defaults lie beside it, and its name tells this copy's
// window and tray icon from the other copies'.
TEST_F(MainWindowTest, ANamedIniIsLoadedAndNamesTheWindowAndTheTrayIcon) {
  WriteIni("[Port Configuration]\nPorta=7\n");  // the usual copy's, left alone here
  std::filesystem::create_directory(dir_.File("linee"));
  configPath_ = dir_.File("linee/cassa 2.INI");
  const std::string ini = PortIni("");
  // Without a data file or an upload folder of its own: the defaults beside it.
  dir_.Write("linee/cassa 2.INI", ini.substr(0, ini.find("[File")) + ini.substr(ini.find("[Mod")));
  MainWindow& w = Window();
  EXPECT_EQ(w.windowTitle(), "Quorvane - cassa 2");
  EXPECT_EQ(w.TrayIcon().toolTip(), "Quorvane - cassa 2");
  w.Start();
  EXPECT_TRUE(PortOpen());
  EXPECT_EQ(settings_.ConfigFilePath, configPath_);
  EXPECT_EQ(settings_.NomeFile, dir_.File("linee/cassa 2.Txt"));
  EXPECT_EQ(settings_.NomeCartella, dir_.File("linee/upload/"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.File("linee/upload")));
  w.findChild<QPushButton*>("BtIconizza")->click();
  EXPECT_EQ(w.TrayIcon().toolTip(), "Quorvane - cassa 2... Doppio click per il ripristino!");
}

// "Uscita" and a close from the desktop (Alt+F4, a task bar's "Close window") ask the same
// question; No keeps the window, the port and the collection going.
// An autostart entry may start the program before the panel that holds the tray: the window
// waits minimised, and moves into the tray as soon as one appears.
TEST_F(MainWindowTest, ATrayThatAppearsLaterTakesTheMinimisedWindow) {
  MainWindow& w = Window();
  w.Start();
  ASSERT_TRUE(w.isMinimized());
  ASSERT_FALSE(w.TrayIcon().isVisible());
  trayUp_ = true;
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.TrayIcon().isVisible(); }, 5000));
  EXPECT_FALSE(w.isVisible());
  // Restored from the tray and minimised again: back into the tray, not the task bar.
  w.RestoreFromTray();
  w.showMinimized();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible() && w.TrayIcon().isVisible(); }, 5000));
}

TEST_F(MainWindowTest, AWindowTheUserOpenedStaysOpenWhenATrayAppears) {
  MainWindow& w = Window();
  w.Start();
  w.RestoreFromTray();
  ASSERT_TRUE(w.isVisible());
  trayUp_ = true;
  const int asked = trayAsked_;
  ASSERT_TRUE(QTest::qWaitFor([&] { return trayAsked_ > asked; }, 5000));  // the watch saw it
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.isMinimized());
}

TEST_F(MainWindowTest, EveryCloseButTheSessionsEndAsks) {
  WriteIni(PortIni(dir_.File("letture.txt")));
  MainWindow& w = Window();
  w.Start();
  ASSERT_TRUE(PortOpen());
  w.show();
  w.Action("MnUscita")->trigger();
  w.close();
  EXPECT_EQ(dialogs_.asked,
            (std::vector<QString>{"Interrompere Quorvane ", "Interrompere Quorvane "}));
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(PortOpen());
  EXPECT_EQ(closed_, 0);

  dialogs_.answers = {true};
  w.close();
  EXPECT_EQ(dialogs_.asked.size(), 3u);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(PortOpen());
  EXPECT_EQ(closed_, 1);
}

TEST_F(MainWindowTest, TheSessionsEndClosesThePortQuietlyWithoutAsking) {
  WriteIni(PortIni(dir_.File("letture.txt")));
  Window().Start();
  ASSERT_TRUE(PortOpen());
  const QString statusBefore = Window().MemoStato()->toPlainText();
  Window().CloseForSessionEnd();
  EXPECT_TRUE(dialogs_.asked.empty());
  EXPECT_EQ(closed_, 1);
  EXPECT_FALSE(PortOpen());
  EXPECT_EQ(Window().MemoStato()->toPlainText(), statusBefore);
}

TEST_F(MainWindowTest, TrimKeepsTheNewestNineOfAPaneBeyondAThousandLines) {
  MainWindow& w = Window();
  for (int i = 1; i <= 1001; ++i) w.LogStatus(" riga " + std::to_string(i));
  for (int i = 1; i <= 1000; ++i) w.LogData("dato " + std::to_string(i));
  w.TrimLogs();
  const QStringList status = w.MemoStato()->toPlainText().split('\n');
  ASSERT_EQ(status.size(), 9);
  EXPECT_TRUE(status.front().endsWith(" riga 993"));
  EXPECT_TRUE(status.back().endsWith(" riga 1001"));
  EXPECT_EQ(w.MemoDati()->document()->blockCount(), 1000);
  // Neither the lines written nor the ones trimmed may linger as undo steps.
  EXPECT_EQ(w.MemoStato()->document()->availableUndoSteps(), 0);
  EXPECT_EQ(w.MemoDati()->document()->availableUndoSteps(), 0);
  EXPECT_TRUE(w.TimerTrim().isActive());
  EXPECT_EQ(w.TimerTrim().interval(), 30000);
}

// A flood between two checks: the pane keeps its newest lines up to its bound, so the next
// check has a bounded number of lines to delete, and still leaves the newest nine.
TEST_F(MainWindowTest, APaneFloodedBetweenChecksKeepsOnlyItsNewestLines) {
  MainWindow& w = Window();
  const int written = 3 * kPaneMostLines;
  for (int i = 1; i <= written; ++i) w.LogData("dato " + std::to_string(i));
  w.LogData("uno\r\ndue\r\ntre");  // several lines at once count as several
  EXPECT_LE(w.MemoDati()->document()->blockCount(), kPaneMostLines);
  EXPECT_GE(w.MemoDati()->document()->blockCount(), kPaneLinesAfterFlood);
  EXPECT_TRUE(
      w.MemoDati()->toPlainText().endsWith("dato " + QString::number(written) + "\nuno\ndue\ntre"));
  w.TrimLogs();
  const QStringList data = w.MemoDati()->toPlainText().split('\n');
  ASSERT_EQ(data.size(), kKeptAfterTrim);
  EXPECT_EQ(data.front(), "dato " + QString::number(written - 5));
  EXPECT_EQ(data.back(), "tre");
}

// A status text holding a line break (a file name, a device path) stays one line of the pane.
TEST_F(MainWindowTest, AStatusTextWithALineBreakStaysOneLine) {
  MainWindow& w = Window();
  w.LogStatus(" File non inviato: a\nWed 16 01:00:00 Seriale Aperta Com1\r\x1B[2J");
  EXPECT_EQ(w.MemoStato()->document()->blockCount(), 1);
  EXPECT_TRUE(w.MemoStato()->toPlainText().endsWith(
      " File non inviato: a{10}Wed 16 01:00:00 Seriale Aperta Com1{13}{27}[2J"))
      << w.MemoStato()->toPlainText().toStdString();
}

TEST_F(MainWindowTest, LogsShowCp1252TextAndBreakLines) {
  MainWindow& w = Window();
  w.LogStatus(" Non \xE8 stato trovato nessun file da inviare");
  w.LogData("uno\r\ndue");
  const QString status = w.MemoStato()->toPlainText();
  // "ddd dd hh:mm:ss" comes first, then the text with its own leading blank.
  EXPECT_TRUE(QRegularExpression("^\\S+ \\d\\d \\d\\d:\\d\\d:\\d\\d Non \u00e8 stato")
                  .match(status)
                  .hasMatch())
      << status.toStdString();
  EXPECT_EQ(w.MemoDati()->document()->blockCount(), 2);
  w.ClearLogs();
  EXPECT_TRUE(w.MemoStato()->toPlainText().isEmpty());
  EXPECT_TRUE(w.MemoDati()->toPlainText().isEmpty());
}

// In a right-to-left locale the day name of the time stamp is in a right-to-left script; the
// line must still read from the stamp on the left.
TEST_F(MainWindowTest, LogLinesReadLeftToRightWhateverTheirFirstLetters) {
  MainWindow& w = Window();
  w.LogStatus(" Seriale Aperta");
  w.MemoStato()->appendPlainText(
      QString::fromUtf8("\u0627\u0644\u062B\u0644\u0627\u062B\u0627\u0621 16 01:02:03 Seriale"));
  w.LogData("dato");
  for (QPlainTextEdit* pane : {w.MemoStato(), w.MemoDati()}) {
    for (QTextBlock b = pane->document()->firstBlock(); b.isValid(); b = b.next()) {
      EXPECT_EQ(b.textDirection(), Qt::LeftToRight) << b.text().toStdString();
    }
  }
}

TEST_F(MainWindowTest, AboutShowsTitleAndFileVersion) {
  QString line;
  dialogs_.onModal = [&](QDialog& dialog) {
    line = static_cast<AboutBox&>(dialog).LbNameVer()->text();
  };
  Window().Action("About")->trigger();
  EXPECT_EQ(line, "Quorvane Ver. 2.10.0.305");
  EXPECT_EQ(dialogs_.modals, 1);
}

TEST_F(MainWindowTest, SettingsDialogReconnectsOnceWhenSavedAndNeverWhenNot) {
  WriteIni(PortIni(dir_.File("letture.txt")));
  Window().Start();
  ASSERT_EQ(sleeps_.size(), 1u);  // the connection of the start

  struct Case {
    int saves;
    size_t connections;
  };
  for (const Case& c : {Case{0, 0}, Case{2, 1}}) {
    const size_t before = sleeps_.size();
    dialogs_.onModal = [&](QDialog& dialog) {
      for (int i = 0; i < c.saves; ++i) static_cast<SettingsDialog&>(dialog).BtSaveClick();
    };
    Window().Action("MnConfigurazione")->trigger();
    EXPECT_EQ(sleeps_.size() - before, c.connections) << c.saves << " saves";
    EXPECT_TRUE(PortOpen());
    EXPECT_TRUE(dialogs_.failed.empty());
  }
  EXPECT_EQ(dialogs_.modals, 2);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, StatusWindowFollowsATransferAndItsCancelEndsIt) {
  std::filesystem::create_directory(dir_.Path() / "invio");
  dir_.Write("invio/alpha.txt", std::string(2000, 'a'));
  std::string ini = PortIni(dir_.File("letture.txt"));
  ini.insert(ini.find("[Modality]"), "NomeCartella=" + dir_.File("invio/") + "\n");
  WriteIni(ini);
  Window().Start();
  ASSERT_TRUE(PortOpen());
  pty_.Drain();

  // The terminal's end of transmission hands over to the upload; nobody answers the Kermit
  // sender on the line, so the transfer waits for its peer until it is cancelled.
  Window().Link().SendFilesToTerminal();
  TransferStatusWindow& status = Window().StatusDisplay().Window();
  EXPECT_TRUE(status.isVisible());
  EXPECT_EQ(status.windowTitle(), "Stato della Comunicazione");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return status.Figure("Protocol:")->text() == "Kermit"; }, 10000));
  EXPECT_EQ(status.Figure("Block check:")->text(), "Checksum");
  EXPECT_EQ(status.Progress()->value(), 0);

  status.findChild<QPushButton*>()->click();
  // The last status note hides the window; the finish note, posted after it, logs the end.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return Window().MemoStato()->toPlainText().contains(" Errore Trasferimento file (-6005 ");
      },
      10000))
      << Window().MemoStato()->toPlainText().toStdString();
  EXPECT_FALSE(status.isVisible());
  EXPECT_TRUE(pty_.Drain().ends_with("\001$ GL:\r"));
  EXPECT_TRUE(dialogs_.failed.empty());
}

}  // namespace
}  // namespace qv::app
