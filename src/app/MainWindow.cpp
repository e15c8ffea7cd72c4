#include "app/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>
#include <QThread>
#include <QWindowStateChangeEvent>
#include <filesystem>

#include "app/AboutBox.h"
#include "app/AppIcon.h"
#include "app/LogTrim.h"
#include "app/StatusMirror.h"
#include "app/TransferStatusDisplay.h"
#include "app/UserDialogs.h"
#include "common/Cp1252.h"
#include "common/StatusLine.h"
#include "config/AppSettings.h"
#include "config/ConfigPath.h"
#include "config/DeviceMap.h"
#include "config/IniFile.h"
#include "config/SettingsDialog.h"
#include "config/SettingsFile.h"
#include "config/Utf8Path.h"
#include "forward/Forwarder.h"
#include "link/TerminalLink.h"
#include "transfer/TransferProtocol.h"

namespace qv::app {

namespace {

const QColor kOlive(128, 128, 0);
constexpr int kClientWidth = 598;
constexpr int kClientHeight = 444;

// The product's fixed texts are cp1252 bytes ("\xE8" is "è").
QString FromCp1252(std::string_view bytes) { return QString::fromStdString(Cp1252ToUtf8(bytes)); }

// A log line may hold line breaks of any kind; each break starts a line of the pane.
QString LogText(std::string_view bytes) {
  QString text = FromCp1252(bytes);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// The window's title: the product's own for the usual INI; an INI named on the command line
// adds its name, as the copies for several devices run side by side.
QString TitleFor(const std::string& configPath) {
  if (configPath.empty()) return kAppTitle;
  const std::u8string name = Utf8Path(configPath).stem().u8string();
  return kAppTitle + QStringLiteral(" - ") +
         QString::fromUtf8(reinterpret_cast<const char*>(name.data()),
                           static_cast<qsizetype>(name.size()));
}

// Deletes the pane's `count` oldest lines.
void DropOldest(QPlainTextEdit& pane, int count) {
  if (count == 0) return;
  QTextCursor cursor(pane.document());
  cursor.movePosition(QTextCursor::Start);
  cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, count);
  cursor.removeSelectedText();
}

void TrimPane(QPlainTextEdit& pane) {
  DropOldest(pane, LinesToDrop(pane.document()->blockCount()));
}

void AppendLine(QPlainTextEdit& pane, const QString& line) {
  pane.appendPlainText(line);
  DropOldest(pane, LinesToDropOnWrite(pane.document()->blockCount()));
}

QLabel* PaneLabel(const QString& text, const QString& name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: yellow;"));
  return label;
}

QPlainTextEdit* LogPane(const QString& name, QWidget* parent) {
  auto* pane = new QPlainTextEdit(parent);
  pane->setObjectName(name);
  pane->setReadOnly(true);
  // A log runs for days: with an undo history every line written and every block trimmed
  // would stay in memory for good.
  pane->setUndoRedoEnabled(false);
  pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Every line starts with its time stamp and reads left to right, also when the day name
  // comes in a right-to-left script: otherwise the stamp would move to the line's end.
  pane->setLayoutDirection(Qt::LeftToRight);
  QTextOption leftToRight = pane->document()->defaultTextOption();
  leftToRight.setTextDirection(Qt::LeftToRight);
  pane->document()->setDefaultTextOption(leftToRight);
  return pane;
}

// The busy pointer for the length of a command; normal again however the command ends.
class BusyPointer {
 public:
  BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyPointer() { QApplication::restoreOverrideCursor(); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace

MainWindow::MainWindow(AppSettings& settings, MainWindowSetup setup, UserDialogs& dialogs,
                       UiLoop& loop)
    // No title-bar buttons: a title and a border only, so "Uscita" is the way out.
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings),
      setup_(std::move(setup)),
      dialogs_(dialogs),
      loop_(loop),
      title_(TitleFor(setup_.configPath)) {
  link_ = std::make_unique<TerminalLink>(settings_, *this, loop, *setup_.clock, setup_.keyboard,
                                         setup_.keyboardError);
  // The port number leads to the device the configuration file's "Device Map" names; the
  // file is the one the last load read.
  link_->Port().SetDevicePathResolver(
      [this](uint16_t number) { return DevicePathFor(IniFile(settings_.ConfigFilePath), number); });
  setWindowTitle(title_);
  setWindowIcon(AppIcon());
  BuildControls();
  BuildMenu();
  BuildTray();
  statusDisplay_ = std::make_unique<TransferStatusDisplay>(
      [this](const std::string& message) { ShowError(message); }, this);
  link_->Transfer().SetStatusDisplay(statusDisplay_.get());
  setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());

  // Logs are trimmed on a timer from the start.
  timerTrim_.setInterval(kFirstTrimCheck);
  connect(&timerTrim_, &QTimer::timeout, this, [this] { Guarded([this] { TrimLogs(); }); });
  timerTrim_.start();
  setWindowState(Qt::WindowMinimized);
}

MainWindow::~MainWindow() {
  link_->Transfer().SetStatusDisplay(nullptr);
  link_->SetRecordSink(nullptr);
}

void MainWindow::BuildControls() {
  auto* client = new QWidget(this);
  client->setAutoFillBackground(true);
  QPalette palette = client->palette();
  palette.setColor(QPalette::Window, kOlive);
  palette.setColor(QPalette::WindowText, Qt::white);
  client->setPalette(palette);

  memoStato_ = LogPane(QStringLiteral("MemoStato"), client);
  memoDati_ = LogPane(QStringLiteral("MemoDati"), client);
  QFont fixedPitch = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixedPitch.setStyleHint(QFont::TypeWriter);
  fixedPitch.setFixedPitch(true);
  memoDati_->setFont(fixedPitch);
  ckValoreAscii_ = new QCheckBox(
      QStringLiteral("Visualizza il valore ASCII dei caratteri compresi tra 0-32 e 123-255"),
      client);
  ckValoreAscii_->setObjectName(QStringLiteral("CkValoreAscii"));

  auto* panes = new QGridLayout;
  panes->addWidget(PaneLabel(QStringLiteral("Stato:"), QStringLiteral("Label3"), client), 0, 0,
                   Qt::AlignTop);
  panes->addWidget(memoStato_, 0, 1);
  panes->addWidget(ckValoreAscii_, 1, 1);
  panes->addWidget(PaneLabel(QStringLiteral("Dati:"), QStringLiteral("Label1"), client), 2, 0,
                   Qt::AlignTop);
  panes->addWidget(memoDati_, 2, 1);
  panes->setRowStretch(0, 2);
  panes->setRowStretch(2, 3);

  auto* pannelloBottoni = new QFrame(client);
  pannelloBottoni->setObjectName(QStringLiteral("PannelloBottoni"));
  pannelloBottoni->setStyleSheet(QStringLiteral(
      "#PannelloBottoni { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #a4a43c,"
      " stop:1 #5c5c00); border-top: 1px solid #3d3d00; }"
      "QPushButton { color: white; font-weight: bold; background: transparent;"
      " border: 1px solid #3d3d00; border-radius: 3px; padding: 4px 14px; }"
      "QPushButton:hover { background: #b8b850; }"));
  const auto button = [&](const char* text, const char* name) {
    auto* b = new QPushButton(QString::fromLatin1(text), pannelloBottoni);
    b->setObjectName(QString::fromLatin1(name));
    b->hide();
    return b;
  };
  btConnetti_ = button("Connetti", "BtConnetti");
  btDisconnetti_ = button("Disconnetti", "BtDisconnetti");
  btConfSeriale_ = button("Configura", "BtConfSeriale");
  btUscita_ = button("Uscita", "BtUscita");
  btIconizza_ = button("Chiudi ad Icona", "BtIconizza");
  btIconizza_->setIcon(AppIcon());
  btIconizza_->show();
  auto* bar = new QHBoxLayout(pannelloBottoni);
  bar->setContentsMargins(6, 4, 6, 4);
  for (QPushButton* b : {btConnetti_, btDisconnetti_, btConfSeriale_, btUscita_}) {
    bar->addWidget(b);
  }
  bar->addStretch();
  bar->addWidget(btIconizza_);

  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 8, 0, 0);
  auto* panesBox = new QWidget(client);
  panesBox->setLayout(panes);
  layout->addWidget(panesBox, 1);
  layout->addWidget(pannelloBottoni);
  setCentralWidget(client);

  connect(btConnetti_, &QPushButton::clicked, this,
          [this] { Guarded([this] { link_->OpenConnection(); }); });
  connect(btDisconnetti_, &QPushButton::clicked, this,
          [this] { Guarded([this] { link_->CloseConnection(); }); });
  connect(btConfSeriale_, &QPushButton::clicked, this,
          [this] { Guarded([this] { BtConfSerialeClick(); }); });
  connect(btUscita_, &QPushButton::clicked, this, [this] { Guarded([this] { BtUscitaClick(); }); });
  connect(btIconizza_, &QPushButton::clicked, this, [this] { Guarded([this] { SendToTray(); }); });
}

void MainWindow::BuildMenu() {
  QMenuBar* mainMenu = menuBar();
  mainMenu->setObjectName(QStringLiteral("MainMenu"));
  mainMenu->setStyleSheet(
      QStringLiteral("QMenuBar { background: #5c5c00; color: white; }"
                     "QMenuBar::item:selected { background: #a4a43c; }"));
  const auto item = [this](QMenu* menu, const char* text, const char* name, auto handler) {
    QAction* action = menu->addAction(QString::fromLatin1(text));
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  QMenu* gestione = mainMenu->addMenu(QStringLiteral("Gestione"));
  item(gestione, "Connetti", "MnConnetti", [this] { btConnetti_->click(); });
  item(gestione, "Disconnetti", "MnDisconnetti", [this] { btDisconnetti_->click(); });
  item(gestione, "Configurazione", "MnConfigurazione", [this] { btConfSeriale_->click(); });
  item(gestione, "Uscita", "MnUscita", [this] { btUscita_->click(); });

  QAction* about = mainMenu->addAction(QStringLiteral("About"));
  about->setObjectName(QStringLiteral("About"));
  connect(about, &QAction::triggered, this, [this] { Guarded([this] { AboutClick(); }); });
  QAction* iconizza = mainMenu->addAction(QStringLiteral("Iconizza"));
  iconizza->setObjectName(QStringLiteral("MnIconizza"));
  iconizza->setVisible(false);
  connect(iconizza, &QAction::triggered, this, [this] { Guarded([this] { IntoTray(); }); });
}

void MainWindow::BuildTray() {
  trayIcon_.setIcon(AppIcon());
  // The usual INI's hint waits for the first "Chiudi ad Icona"; a named INI's copy shows its
  // name at once, beside the icons of the other devices' copies.
  if (!setup_.configPath.empty()) trayIcon_.setToolTip(title_);
  trayPopup_ = std::make_unique<QMenu>();
  trayPopup_->setObjectName(QStringLiteral("TrayPopup"));
  // "&Show" is the default item. Trays that speak the StatusNotifier protocol never report a
  // double click, so there the item is the way back to the window.
  QAction* show1 = trayPopup_->addAction(QStringLiteral("&Show"));
  show1->setObjectName(QStringLiteral("Show1"));
  trayPopup_->setDefaultAction(show1);
  connect(show1, &QAction::triggered, this, [this] { Guarded([this] { RestoreFromTray(); }); });
  trayIcon_.setContextMenu(trayPopup_.get());
  connect(&trayIcon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick) Guarded([this] { RestoreFromTray(); });
          });
}

QAction* MainWindow::Action(const QString& objectName) const {
  return findChild<QAction*>(objectName);
}

void MainWindow::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

void MainWindow::Start() {
  trayAvailable_ = setup_.trayPresent && setup_.trayPresent();
  if (trayAvailable_) {
    trayIcon_.show();
  } else {
    sentToTaskBar_ = true;
    showMinimized();
    WatchForTray();
  }
  Guarded([this] { LoadSettingsAndConnect(); });
}

// A tray that shows up later takes the window that waits minimised for it; a window the user
// has opened meanwhile stays open, and its next minimise goes to the tray.
void MainWindow::WatchForTray() {
  if (!setup_.trayPresent) return;
  trayWatch_.setInterval(setup_.trayWatchEvery);
  connect(&trayWatch_, &QTimer::timeout, this, [this] {
    if (!setup_.trayPresent()) return;
    trayWatch_.stop();
    trayAvailable_ = true;
    if (sentToTaskBar_ && isMinimized()) {
      sentToTaskBar_ = false;
      IntoTray();
    }
  });
  trayWatch_.start();
}

void MainWindow::LoadSettingsAndConnect() {
  for (const std::string& note : LoadSettings(settings_, setup_.executablePath, Environment())) {
    LogStatus(note);
  }
  MakeDefaultFolders(setup_.executablePath, Environment(), settings_.NomeFile,
                     settings_.NomeCartella);
  // A folder that cannot be searched is not a first start; the load has said what failed.
  std::error_code unsearchable;
  if (!noConfigurationReported_ &&
      !std::filesystem::exists(Utf8Path(settings_.ConfigFilePath), unsearchable) && !unsearchable) {
    // A first start: say once what to do and where the settings dialog will write, as the
    // folder may not be the program's own.
    noConfigurationReported_ = true;
    LogStatus(" Nessun file di configurazione: Gestione -> Configurazione lo crea in " +
              Utf8ToCp1252(settings_.ConfigFilePath));
  }
  if (!forwardingRead_) {
    forwardingRead_ = true;
    forwarder_ = forward::Forwarder::Start(settings_.ConfigFilePath, settings_, *this, loop_);
    if (forwarder_) link_->SetRecordSink(forwarder_.get());
  }
  if (settings_.PortSettingsMissing) {
    Notify("Controllare i parametri di configurazione della seriale");
  } else if (!link_->Port().Open()) {
    link_->OpenConnection();
  }
  if (settings_.NomeFile.empty()) {
    Notify(
        "Definire nella maschera di configurazione il percorso ed il nome del file "
        "memorizzazione letture");
  }
}

void MainWindow::SendToTray() {
  trayIcon_.setToolTip(title_ + QStringLiteral("... Doppio click per il ripristino!"));
  IntoTray();
}

void MainWindow::IntoTray() {
  if (trayAvailable_) {
    hide();
    trayIcon_.show();
  } else {
    // Without a tray the window would be lost if hidden: it waits on the task bar instead.
    sentToTaskBar_ = true;
    showMinimized();
  }
}

void MainWindow::RestoreFromTray() {
  sentToTaskBar_ = false;
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  trayIcon_.hide();
  LoadSettingsAndConnect();
}

void MainWindow::BringForward() {
  Guarded([this] { RestoreFromTray(); });
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
  if (isMinimized() && !wasMinimized && trayAvailable_ && isVisible()) {
    // Minimise to tray: hide once the state change has been handled.
    QTimer::singleShot(0, this, [this] { IntoTray(); });
  } else if (wasMinimized && !isMinimized() && sentToTaskBar_) {
    sentToTaskBar_ = false;
    Guarded([this] { LoadSettingsAndConnect(); });
  }
}

void MainWindow::TrimLogs() {
  timerTrim_.stop();
  TrimPane(*memoStato_);
  TrimPane(*memoDati_);
  timerTrim_.setInterval(kTrimCheckEvery);
  timerTrim_.start();
}

void MainWindow::BtConfSerialeClick() {
  BusyPointer busy;
  // The dialog releases itself when closed, so every command gets a fresh one.
  if (!settaPorta_) {
    settaPorta_ =
        new SettingsDialog(settings_, setup_.executablePath, *this, this, setup_.configPath);
  }
  settings_.SettingsSaved = false;
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  dialogs_.RunModal(*settaPorta_);
  QApplication::restoreOverrideCursor();
  if (settaPorta_) settaPorta_->close();
  repaint();
  if (settings_.SettingsSaved) link_->OpenConnection();
}

void MainWindow::AboutClick() {
  if (!about_) {
    about_ = new AboutBox(
        setup_.fileVersion, [this] { return settings_.ConfigFilePath; }, this);
  }
  dialogs_.RunModal(*about_);
  if (about_) about_->close();
}

void MainWindow::BtUscitaClick() { close(); }

void MainWindow::CloseForSessionEnd() {
  sessionEnding_ = true;
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A program whose job is to keep collecting asks before any close but the session's end.
  if (!sessionEnding_ && !dialogs_.Confirm(this, QStringLiteral("Interrompere Quorvane "))) {
    event->ignore();
    return;
  }
  Guarded([this] {
    if (link_->Port().Open()) link_->Port().SetOpen(false);
  });
  trayIcon_.hide();
  statusDisplay_->SetVisible(false);
  event->accept();
  if (setup_.onClosed) setup_.onClosed();
}

void MainWindow::LogStatus(std::string_view text) {
  const QString line = QString::fromStdString(StatusLinePrefix(std::chrono::system_clock::now())) +
                       LogText(StatusLineText(text));
  AppendLine(*memoStato_, line);
  MirrorStatusLine(line.toUtf8().toStdString());
}

void MainWindow::LogData(std::string_view text) { AppendLine(*memoDati_, LogText(text)); }

void MainWindow::ClearLogs() {
  memoStato_->clear();
  memoDati_->clear();
}

void MainWindow::MessageBox(std::string_view text) { dialogs_.Inform(this, FromCp1252(text)); }

ConfigEnvironment MainWindow::Environment() const {
  return SystemConfigEnvironment(setup_.configPath);
}

void MainWindow::Notify(std::string_view text) {
  LogStatus(" " + std::string(text));
  MessageBox(text);
}

void MainWindow::ShowError(std::string_view message) {
  dialogs_.Fail(this, FromCp1252(message) + QLatin1Char('.'));
}

bool MainWindow::AsciiViewTicked() const { return ckValoreAscii_->isChecked(); }

void MainWindow::ShowTransferStatus(bool visible) { statusDisplay_->SetVisible(visible); }

// A blocking wait on the UI thread, as the product defines it: events that fall due meanwhile
// are handled after it.
void MainWindow::Sleep(std::chrono::milliseconds duration) {
  if (setup_.sleep) return setup_.sleep(duration);
  QThread::msleep(static_cast<unsigned long>(duration.count()));
}

}  // namespace qv::app
