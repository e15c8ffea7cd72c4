#include "config/SettingsDialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <algorithm>
#include <filesystem>

#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace qv {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "config_gui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// The dialog with its platform file dialogs replaced by scripted answers.
class ScriptedDialog final : public SettingsDialog {
 public:
  using SettingsDialog::SettingsDialog;

  std::optional<QString> answer;
  std::vector<std::pair<QString, QString>> asked;  // title, start folder

 protected:
  std::optional<QString> ChooseFile(const QString& title, const QString& start) override {
    asked.emplace_back(title, start);
    return answer;
  }
  std::optional<QString> ChooseFolder(const QString& title, const QString& start) override {
    asked.emplace_back(title, start);
    return answer;
  }
};

class SettingsDialogTest : public ::testing::Test {
 protected:
  SettingsDialogTest() { App(); }
  ~SettingsDialogTest() override { delete dialog; }

  std::string Exe() const { return dir.File("quorvane"); }
  std::string Ini() const { return dir.File("quorvane.INI"); }

  ScriptedDialog& Open() {
    dialog = new ScriptedDialog(settings, Exe(), ui);
    dialog->show();
    return *dialog;
  }
  template <typename T>
  T* Find(const char* name) const {
    T* child = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  QString Selected(const char* group) const {
    QAbstractButton* button = Find<QButtonGroup>(group)->checkedButton();
    return button ? button->text() : QStringLiteral("(none)");
  }
  void Save() const { Find<QAction>("BtSave")->trigger(); }
  void SetSpinText(const char* name, const QString& text) const {
    Find<QSpinBox>(name)->findChild<QLineEdit*>()->setText(text);
  }

  test::TempDir dir;
  AppSettings settings;
  test::RecordingUi ui;
  QPointer<ScriptedDialog> dialog;
};

constexpr const char* kCharacterFields[] = {
    "spPre1",          "spPre2",          "spPre3",          "spPost1",
    "spPost2",         "spPost3",         "SpDaSostituire1", "SpDaSostituire2",
    "SpDaSostituire3", "SpDaSostituire4", "SpDaSostituire5", "SpSostituito1",
    "SpSostituito2",   "SpSostituito3",   "SpSostituito4",   "SpSostituito5"};

TEST_F(SettingsDialogTest, OpensWithTheDefaultsWhenThereIsNoFile) {
  Open();
  EXPECT_EQ(dialog->windowTitle(), "Configurazione");
  EXPECT_EQ(Selected("RgPorta"), "COM10");
  EXPECT_EQ(Selected("RgVelocita"), "1200");
  EXPECT_EQ(Selected("RgParita"), "Space");
  EXPECT_EQ(Selected("RgNumBit"), "7");
  EXPECT_EQ(Selected("RgStopBit"), "2");
  EXPECT_TRUE(Find<QRadioButton>("RbCtrNessuno")->isChecked());
  EXPECT_TRUE(Find<QRadioButton>("RbModoKR418")->isChecked());
  EXPECT_EQ(Find<QSpinBox>("SpRitardoIntercar")->value(), 0);
  EXPECT_EQ(Find<QSpinBox>("SpRitardorecord")->value(), 0);
  EXPECT_EQ(Find<QSpinBox>("SpRitardoOgni")->value(), 2500);
  for (const char* field : kCharacterFields) EXPECT_EQ(Find<QSpinBox>(field)->value(), -1) << field;
  EXPECT_EQ(Find<QLineEdit>("EdNomeFile")->text().toStdString(), dir.File("quorvane.Txt"));
  EXPECT_EQ(Find<QLineEdit>("EdNomeCartella")->text().toStdString(),
            dir.Path().string() + "/upload/");
  EXPECT_EQ(Find<QLabel>("lbDispositivo")->text(), "Dispositivo: /dev/ttyS9");
  EXPECT_EQ(Find<QRadioButton>("RbModoVo61")->toolTip(),
            "Conversione in tastiera della stringa dati ricevuta dal lettore in RS232C");
  // Opening reads into the record and writes nothing.
  EXPECT_EQ(settings.Porta, 10);
  EXPECT_EQ(settings.OgniXcar, 2500);
  EXPECT_TRUE(settings.PortSettingsMissing);
  EXPECT_FALSE(std::filesystem::exists(Ini()));
  EXPECT_TRUE(ui.errors.empty());
}

TEST_F(SettingsDialogTest, CharacterFieldsNameTheirCharacter) {
  Open();
  const std::pair<int, QString> cases[] = {{13, "CR"},  {65, "A"}, {32, "SPACE"},
                                           {255, "SP"}, {-1, " "}, {232, QString(QChar(0xE8))}};
  for (const auto& [value, label] : cases) {
    Find<QSpinBox>("spPre1")->setValue(value);
    Find<QSpinBox>("SpSostituito4")->setValue(value);
    EXPECT_EQ(Find<QLabel>("lbPre1")->text(), label) << value;
    EXPECT_EQ(Find<QLabel>("lbSostituito4")->text(), label) << value;
  }
  SetSpinText("spPost2", "7");
  EXPECT_EQ(Find<QLabel>("lbPost2")->text(), "BEL");
  SetSpinText("spPost2", "");
  EXPECT_EQ(Find<QLabel>("lbPost2")->text(), " ");
  EXPECT_EQ(Find<QLabel>("lbPre2")->text(), "") << "an untouched field has no label";
}

struct ArrangementStep {
  const char* mode;
  bool terminale, sostituzioni, emulazione, recordDelays, filename, dataFile;
};

TEST_F(SettingsDialogTest, ModeArrangesThePanels) {
  Open();
  // Each step clicks a mode; KR418 leaves the record delays as they were, VO61/VU51 the
  // data-file controls.
  const ArrangementStep steps[] = {
      {"RbModoVo61", true, false, true, false, false, true},
      {"RbModoKR418", false, true, false, false, true, true},
      {"RbModoEmulazione", false, true, true, true, true, false},
      {"RbModoVo61", true, false, true, false, false, false},
      {"RbModoKR418", false, true, false, false, true, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.mode);
    Find<QRadioButton>(step.mode)->click();
    EXPECT_EQ(Find<QWidget>("PnTerminale")->isVisibleTo(dialog), step.terminale);
    EXPECT_EQ(Find<QWidget>("PnSostituzioni")->isVisibleTo(dialog), step.sostituzioni);
    EXPECT_EQ(Find<QWidget>("PnEmulazione")->isVisibleTo(dialog), step.emulazione);
    for (const char* name :
         {"SpRitardorecord", "lbRitardorecord", "SpRitardoOgni", "lbRitardoOgni"}) {
      EXPECT_EQ(Find<QWidget>(name)->isEnabled(), step.recordDelays) << name;
    }
    EXPECT_EQ(Find<QWidget>("gpFilename")->isVisibleTo(dialog), step.filename);
    for (const char* name : {"EdNomeFile", "BtCercaFile", "CkSovrascrivi"}) {
      EXPECT_EQ(Find<QWidget>(name)->isEnabled(), step.dataFile) << name;
    }
    EXPECT_TRUE(Find<QWidget>("SpRitardoIntercar")->isEnabled());
    EXPECT_TRUE(Find<QWidget>("EdNomeCartella")->isEnabled());
  }
}

TEST_F(SettingsDialogTest, SaveStoresEmptiedFieldsAsTheirMinimum) {
  Open();
  SetSpinText("spPre1", "");
  SetSpinText("SpRitardoOgni", "");
  Find<QSpinBox>("spPost3")->setValue(13);
  Find<QRadioButton>("RbCtrSoftware")->click();
  Find<QLineEdit>("EdNomeFile")->setText("/data/in.txt");
  Save();

  EXPECT_EQ(ui.messages, std::vector<std::string>{"Configurazione Memorizzata!"});
  EXPECT_TRUE(settings.SettingsSaved);
  EXPECT_EQ(settings.Preamble1, -1);
  EXPECT_EQ(settings.OgniXcar, 1);
  EXPECT_EQ(settings.Postamble3, 13);
  EXPECT_EQ(settings.ControlloFlusso, "SOFTWARE");
  const std::string saved = dir.Read("quorvane.INI");
  for (const char* line :
       {"\nPreamble1=-1\n", "\nOgniXcar=1\n", "\nPostamble3=13\n", "\nControlloFlusso=SOFTWARE\n",
        "\nNomeFile=/data/in.txt\n", "\nModo=KR418\n"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
  }
  EXPECT_TRUE(ui.errors.empty());
}

// Every text and value whole, in every mode, and no band of empty room: each widget gets at
// least the room it asks for, the lowest control of the arrangement shown sits just above the
// status bar, and the width stays when the mode changes. Run at 100 %, 125 % and 150 % scale
// (QT_SCALE_FACTOR, see CMakeLists.txt).
TEST_F(SettingsDialogTest, FitsItsContentInEveryMode) {
  Open();
  const int width = dialog->width();
  const QWidget* status = Find<QWidget>("Stato");
  for (const char* mode : {"RbModoKR418", "RbModoVo61", "RbModoEmulazione", "RbModoKR418"}) {
    SCOPED_TRACE(mode);
    Find<QRadioButton>(mode)->setChecked(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(dialog->width(), width);
    EXPECT_EQ(status->geometry().bottom(), dialog->rect().bottom());
    int lowest = 0;
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
      if (!widget->isVisible() || widget->inherits("QToolBar") || widget->inherits("QStatusBar") ||
          widget->objectName().startsWith("qt_") || widget->parentWidget() == status) {
        continue;
      }
      const std::string name =
          std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString();
      const QRect place(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
      EXPECT_TRUE(dialog->rect().contains(place)) << name;
      lowest = std::max(lowest, place.bottom());
      if (widget->inherits("QLineEdit")) continue;
      const QSize wanted = widget->minimumSizeHint().isValid() ? widget->sizeHint() : QSize();
      if (!wanted.isValid()) continue;
      EXPECT_GE(widget->width(), wanted.width()) << name;
      EXPECT_GE(widget->height(), wanted.height()) << name;
    }
    // The layout's own margin and spacing, and no more.
    EXPECT_LE(status->geometry().top() - lowest, 24);
    EXPECT_GT(status->geometry().top(), lowest);
  }
}

// Native digits (Arabic, Persian) would be saved as the minimum: the fields use ASCII digits
// in every locale.
TEST_F(SettingsDialogTest, NumberFieldsSaveWhatTheyShowInEveryLocale) {
  const QLocale before;
  for (const QLocale::Language language : {QLocale::Arabic, QLocale::Persian, QLocale::Italian}) {
    SCOPED_TRACE(QLocale::languageToString(language).toStdString());
    QLocale::setDefault(QLocale(language));
    Open();
    Find<QSpinBox>("spPre1")->setValue(13);
    Find<QSpinBox>("SpRitardoIntercar")->setValue(250);
    Find<QSpinBox>("SpRitardoOgni")->setValue(1200);
    EXPECT_EQ(Find<QSpinBox>("spPre1")->text(), "13");
    Save();
    const std::string saved = dir.Read("quorvane.INI");
    for (const char* line : {"\nPreamble1=13\n", "\nIntercar=250\n", "\nOgniXcar=1200\n"}) {
      EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
    }
    delete dialog;
  }
  QLocale::setDefault(before);
}

// Leaving a field keeps the edit: emptied is the minimum ("no character" for a character
// field), out of range goes to the nearer bound.
TEST_F(SettingsDialogTest, LeavingANumberFieldKeepsTheEdit) {
  Open();
  struct Edit {
    const char* field;
    const char* typed;
    int kept;
  };
  const Edit edits[] = {{"spPre1", "", -1},
                        {"spPre2", "300", 255},
                        {"spPre3", "-5", -1},
                        {"spPost1", "65", 65},
                        {"SpRitardoIntercar", "", 0}};
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.field);
    QSpinBox* spin = Find<QSpinBox>(edit.field);
    spin->setValue(10);
    spin->findChild<QLineEdit*>()->setText(QString::fromLatin1(edit.typed));
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(spin, &leave);
    EXPECT_EQ(spin->value(), edit.kept);
    EXPECT_EQ(spin->text(), QString::number(edit.kept));
  }
}

// Enter in a field must not open the file chooser: the dialog has no default button.
// Enter in a dialog presses its default button, and every push button of a dialog is an
// automatic default unless told otherwise: Enter in a field opened the file chooser.
TEST_F(SettingsDialogTest, EnterInAFieldOpensNoChooser) {
  Open();
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
    EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
  }
}

TEST_F(SettingsDialogTest, OpensInTheMiddleOfTheScreen) {
  Open();
  const QRect screen = dialog->screen()->availableGeometry();
  EXPECT_LE((dialog->frameGeometry().center() - screen.center()).manhattanLength(), 2);
}

// The path is the system's UTF-8; the error text is shown as the product's cp1252 texts are.
TEST_F(SettingsDialogTest, ARefusedSaveNamesANonAsciiPathRight) {
  std::filesystem::create_directory(dir.Path() / "Citt\xC3\xA0");
  const std::string exe = dir.File("Citt\xC3\xA0/quorvane");
  std::filesystem::create_directory(exe + ".INI");  // a folder where the file should be
  dialog = new ScriptedDialog(settings, exe, ui);
  dialog->show();
  Save();
  EXPECT_EQ(ui.errors, std::vector<std::string>{"Unable to write to " + dir.File("Citt\xE0") +
                                                "/quorvane.INI"});
}

TEST_F(SettingsDialogTest, RefusedSaveShowsTheErrorOnly) {
  Open();
  std::filesystem::create_directory(Ini());
  Save();
  EXPECT_EQ(ui.errors, std::vector<std::string>{"Unable to write to " + Ini()});
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(settings.SettingsSaved);
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(SettingsDialogTest, OutOfRangeValuesOpenClampedOrUnselected) {
  dir.Write("quorvane.INI",
            "[Port Configuration]\nPorta=0\nBaudRate=300\nParity=7\nDataBits=8\nStopBits=1\n"
            "[File Configuration]\nOverwrite=7\n[Delay Emulation]\nIntercar=12000\n"
            "[Terminal Configuration]\nPreamble1=-5\n");
  Open();
  EXPECT_EQ(Selected("RgPorta"), "(none)");
  EXPECT_EQ(Selected("RgVelocita"), "(none)");
  EXPECT_EQ(Selected("RgParita"), "Space");
  EXPECT_EQ(Selected("RgNumBit"), "8");
  EXPECT_EQ(Selected("RgStopBit"), "1");
  EXPECT_EQ(settings.Parity, 4);
  EXPECT_EQ(settings.Porta, 0);
  EXPECT_EQ(settings.BaudRate, 300);
  EXPECT_TRUE(Find<QCheckBox>("CkSovrascrivi")->isChecked());
  EXPECT_EQ(settings.Overwrite, 1);
  EXPECT_EQ(Find<QSpinBox>("SpRitardoIntercar")->value(), 9999);
  EXPECT_EQ(Find<QSpinBox>("spPre1")->value(), -1);

  // The unselected groups write their loaded values back.
  Save();
  const std::string saved = dir.Read("quorvane.INI");
  for (const char* line : {"\nPorta=0\n", "\nBaudRate=300\n", "\nParity=4\n", "\nOverwrite=1\n",
                           "\nIntercar=9999\n"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
  }
}

TEST_F(SettingsDialogTest, OptionGroupsWriteTheRecordAtOnce) {
  dir.Write("quorvane.INI", "[Device Map]\nCOM3=/dev/ttyUSB0\n");
  Open();
  Find<QButtonGroup>("RgPorta")->button(2)->click();
  Find<QButtonGroup>("RgVelocita")->button(7)->click();
  Find<QButtonGroup>("RgParita")->button(1)->click();
  Find<QButtonGroup>("RgNumBit")->button(1)->click();
  Find<QButtonGroup>("RgStopBit")->button(0)->click();
  Find<QCheckBox>("CkSovrascrivi")->click();
  Find<QRadioButton>("RbModoVo61")->click();
  EXPECT_EQ(Find<QLabel>("lbDispositivo")->text(), "Dispositivo: /dev/ttyUSB0");
  Find<QAction>("BtEsci")->trigger();

  EXPECT_EQ(settings.Porta, 3);
  EXPECT_EQ(settings.BaudRate, 115200);
  EXPECT_EQ(settings.Parity, 1);
  EXPECT_EQ(settings.DataBits, 8);
  EXPECT_EQ(settings.StopBits, 1);
  EXPECT_EQ(settings.Overwrite, 1);
  EXPECT_EQ(settings.Modo, "") << "the mode waits for a save";
  EXPECT_FALSE(settings.SettingsSaved);
  EXPECT_EQ(dir.Read("quorvane.INI"), "[Device Map]\nCOM3=/dev/ttyUSB0\n");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull()) << "a closed dialog releases itself";
}

TEST_F(SettingsDialogTest, ChoosersStartInTheEditsFolder) {
  Open();
  Find<QLineEdit>("EdNomeFile")->setText("/data/in.txt");
  Find<QLineEdit>("EdNomeCartella")->setText("/srv/old/");

  dialog->answer = "/data/other.txt";
  Find<QPushButton>("BtCercaFile")->click();
  dialog->answer = "/srv/out";
  Find<QPushButton>("BtCercaCartella")->click();
  EXPECT_EQ(Find<QLineEdit>("EdNomeFile")->text(), "/data/other.txt");
  EXPECT_EQ(Find<QLineEdit>("EdNomeCartella")->text(), "/srv/out/");

  dialog->answer.reset();  // cancelled
  Find<QPushButton>("BtCercaCartella")->click();
  EXPECT_EQ(Find<QLineEdit>("EdNomeCartella")->text(), "/srv/out/");

  const std::vector<std::pair<QString, QString>> asked{{"Selezionare file scarico dati", "/data/"},
                                                       {"Selezionare una Cartella", "/srv/old/"},
                                                       {"Selezionare una Cartella", "/srv/out/"}};
  EXPECT_EQ(dialog->asked, asked);
  EXPECT_EQ(settings.NomeCartella, dir.Path().string() + "/upload/") << "stored only by a save";
}

// Paths go between the file and the edits as text: accents of a Windows-1252 file show as
// themselves, and a Cyrillic folder typed in is saved as typed (the file turns to UTF-8 for it).
TEST_F(SettingsDialogTest, PathsKeepEveryLetterBetweenFileAndEdits) {
  dir.Write("quorvane.INI",
            "[File Configuration]\r\nNomeFile=C:\\Dati utente\\\xE0\xFC\x80 dati.txt\r\n");
  Open();
  EXPECT_EQ(Find<QLineEdit>("EdNomeFile")->text(),
            QString::fromUtf8(u8"C:\\Dati utente\\\u00E0\u00FC\u20AC dati.txt"));
  Find<QLineEdit>("EdNomeCartella")->setText(QString::fromUtf8(u8"C:\\\u041F\u0443\u0442\u044C\\"));
  Save();
  EXPECT_EQ(ui.errors, std::vector<std::string>{});
  const std::string saved = dir.Read("quorvane.INI");
  EXPECT_TRUE(
      saved.starts_with("\xEF\xBB\xBF[File Configuration]\r\nNomeFile=C:\\Dati "
                        "utente\\\xC3\xA0\xC3\xBC\xE2\x82\xAC dati.txt\r\n"));
  EXPECT_NE(saved.find("NomeCartella=C:\\\xD0\x9F\xD1\x83\xD1\x82\xD1\x8C\\\r\n"),
            std::string::npos);
  EXPECT_EQ(settings.NomeCartella, "C:\\\xD0\x9F\xD1\x83\xD1\x82\xD1\x8C\\");
}

TEST_F(SettingsDialogTest, ConversionErrorStopsTheOpening) {
  dir.Write("quorvane.INI",
            "[Port Configuration]\nPorta=3\n[Delay Emulation]\nIntercar=5\nRecord=x\n");
  Open();
  EXPECT_EQ(ui.errors, std::vector<std::string>{"'x' is not a valid integer value"});
  EXPECT_EQ(Find<QSpinBox>("SpRitardoIntercar")->value(), 5);
  EXPECT_EQ(Find<QSpinBox>("SpRitardoOgni")->value(), 2500) << "initial state";
  EXPECT_EQ(Selected("RgPorta"), "COM1") << "the groups are not reached";
  EXPECT_EQ(settings.Porta, 3);
}

}  // namespace
}  // namespace qv
