#include "config/SettingsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <exception>

#include "common/Cp1252.h"
#include "config/ConfigPath.h"
#include "config/DeviceMap.h"
#include "config/DialogRules.h"
#include "config/IniFile.h"
#include "config/IntegerText.h"
#include "config/ScreenCentre.h"
#include "config/SettingsFile.h"

namespace qv {
namespace {

// The product's fixed texts are cp1252 bytes.
QString Text(std::string_view cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

// Paths are UTF-8 text on every platform, never cp1252, and never the ANSI code page (which
// cannot hold a Cyrillic folder on an Italian Windows).
QString FromPath(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string ToPath(const QString& path) { return path.toUtf8().toStdString(); }

// A spin field whose text editor is reachable (for the longest entry and the label), and whose
// edit survives leaving the field: any number of the field's length may be typed, and on
// leaving, an emptied field counts as its minimum and a value out of range goes to the nearer
// bound (a plain QSpinBox would put the old value back). Its digits are ASCII in every locale:
// the load and save read them as such.
class SpinField final : public QSpinBox {
 public:
  SpinField(Control field, QWidget* parent) : QSpinBox(parent), field_(field) {
    setLocale(QLocale::c());
  }
  QLineEdit* Edit() const { return lineEdit(); }

 protected:
  QValidator::State validate(QString& text, int&) const override {
    static const QRegularExpression kNumber(QStringLiteral("-?[0-9]*"));
    if (!kNumber.match(text).hasMatch() || kNumber.match(text).capturedLength() != text.size()) {
      return QValidator::Invalid;
    }
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    return isNumber && value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                                : QValidator::Intermediate;
  }
  void fixup(QString& text) const override {
    text = QString::number(SpinValueOfText(field_, text.toStdString()));
  }

 private:
  Control field_;
};

constexpr std::array kPreambles{Control::spPre1, Control::spPre2, Control::spPre3};
constexpr std::array kPostambles{Control::spPost1, Control::spPost2, Control::spPost3};
constexpr std::array kReplaced{Control::SpDaSostituire1, Control::SpDaSostituire2,
                               Control::SpDaSostituire3, Control::SpDaSostituire4,
                               Control::SpDaSostituire5};
constexpr std::array kReplacements{Control::SpSostituito1, Control::SpSostituito2,
                                   Control::SpSostituito3, Control::SpSostituito4,
                                   Control::SpSostituito5};

// Mode option names and hints, in the order of kModeCaptions.
constexpr std::array<const char*, 3> kModeNames{"RbModoKR418", "RbModoVo61", "RbModoEmulazione"};
constexpr std::array<const char*, 3> kModeHints{
    "Creazione file dati ricevuti dal terminale KR418",
    "Conversione in tastiera della stringa dati ricevuta dal lettore in RS232C",
    "Conversione in tastiera al termine della ricezione dei dati da terminale KR418"};

constexpr std::array<const char*, 3> kFlowNames{"RbCtrNessuno", "RbCtrHardware", "RbCtrSoftware"};

}  // namespace

SettingsDialog::SettingsDialog(AppSettings& settings, std::string executablePath, UiServices& ui,
                               QWidget* parent, std::string configPath)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      settings_(settings),
      executablePath_(std::move(executablePath)),
      configPath_(std::move(configPath)),
      ui_(ui) {
  setObjectName(QStringLiteral("SettingsDialog"));
  // Each opening gets a fresh dialog, loaded anew; closing releases it.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Text("Configurazione"));
  setFont(QFont(QStringLiteral("Sans Serif"), 8));

  auto* toolBar = new QToolBar(this);
  toolBar->setObjectName(QStringLiteral("TbTop"));
  QAction* save = toolBar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), {});
  save->setObjectName(QStringLiteral("BtSave"));
  save->setToolTip(Text("Salva Record"));
  connect(save, &QAction::triggered, this, &SettingsDialog::BtSaveClick);
  QAction* quit = toolBar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), {});
  quit->setObjectName(QStringLiteral("BtEsci"));
  quit->setToolTip(Text("Uscita"));
  connect(quit, &QAction::triggered, this, &QDialog::reject);

  // The port column takes what its lists need ("COM10", "115200" whole); the mode column the
  // rest.
  auto* columns = new QHBoxLayout;
  columns->addWidget(BuildPortColumn(), 0, Qt::AlignTop);
  columns->addWidget(BuildModeColumn(), 1, Qt::AlignTop);

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("Stato"));
  status->setSizeGripEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(toolBar);
  layout->addLayout(columns, 1);
  layout->addWidget(status);

  // Each arrangement once, so that the width fits the widest; "KR418" starts selected.
  for (const auto& [button, caption] : options_[Control::GpModalita]) button->setChecked(true);
  options_[Control::GpModalita].front().first->setChecked(true);
}

// The dialog fits its content. Its height is what the arrangement shown needs: the delays and
// the data file are not shown in every mode, and room kept for them would stand empty below a
// shorter arrangement. Its width is what the widest arrangement seen so far needs (the
// constructor shows it each one), so that the columns stay put when the mode changes.
void SettingsDialog::FitToArrangement() {
  // The panels' visibility may have changed on a dialog not shown yet: no layout has heard of
  // it.
  for (QWidget* child : findChildren<QWidget*>()) child->updateGeometry();
  for (QLayout* inner : findChildren<QLayout*>()) inner->invalidate();
  const QSize needed = layout()->totalSizeHint();
  width_ = std::max(width_, needed.width());
  setFixedSize(width_, needed.height());
}

QWidget* SettingsDialog::BuildPortColumn() {
  auto* column = new QWidget(this);
  auto* grid = new QGridLayout(column);

  auto group = [&](const char* name, const char* title) {
    auto* box = new QGroupBox(Text(title), column);
    box->setObjectName(QString::fromLatin1(name));
    new QVBoxLayout(box);
    return box;
  };
  QGroupBox* porta = group("RgPorta", " Porta ");
  QGroupBox* velocita = group("RgVelocita", " Velocit\xE0 ");
  QGroupBox* parita = group("RgParita", " Parit\xE0 ");
  QGroupBox* numBit = group("RgNumBit", " N. bit ");
  QGroupBox* stopBit = group("RgStopBit", " Stop bit ");
  // The initial selections ("COM1", "19200", "None", "8", "1") leave the record alone.
  rgPorta_ = AddOptionGroup(porta, kPortItems, 0, &SettingsDialog::RgPortaClick);
  rgVelocita_ = AddOptionGroup(velocita, kSpeedItems, 4, &SettingsDialog::RgVelocitaClick);
  rgParita_ = AddOptionGroup(parita, kParityItems, 0, &SettingsDialog::RgParitaClick);
  rgNumBit_ = AddOptionGroup(numBit, kDataBitsItems, 1, &SettingsDialog::RgNumBitClick);
  rgStopBit_ = AddOptionGroup(stopBit, kStopBitsItems, 0, &SettingsDialog::RgStopBitClick);

  auto* bits = new QVBoxLayout;
  bits->addWidget(numBit);
  bits->addWidget(stopBit);
  bits->addStretch();
  grid->addWidget(porta, 0, 0);
  grid->addWidget(velocita, 0, 1, Qt::AlignTop);
  grid->addWidget(parita, 0, 2, Qt::AlignTop);
  grid->addLayout(bits, 0, 3);

  // Where the chosen port number leads on this machine (the INI's "Device Map").
  lbDevice_ = new QLabel(column);
  lbDevice_->setObjectName(QStringLiteral("lbDispositivo"));
  grid->addWidget(lbDevice_, 1, 0, 1, 4);

  auto* flusso = new QGroupBox(Text("Controllo di flusso"), column);
  flusso->setObjectName(QStringLiteral("GpFlusso"));
  auto* flussoLayout = new QVBoxLayout(flusso);
  for (size_t i = 0; i < kFlowCaptions.size(); ++i) {
    auto* button = new QRadioButton(Text(kFlowCaptions[i]), flusso);
    button->setObjectName(QString::fromLatin1(kFlowNames[i]));
    flussoLayout->addWidget(button);
    options_[Control::GpFlusso].emplace_back(button, kFlowCaptions[i]);
  }
  options_[Control::GpFlusso].front().first->setChecked(true);
  grid->addWidget(flusso, 2, 0, 1, 4);
  return column;
}

QWidget* SettingsDialog::BuildModeColumn() {
  auto* column = new QWidget(this);
  auto* layout = new QVBoxLayout(column);

  auto* modalita = new QGroupBox(Text("Modalit\xE0 Scarico Dati"), column);
  modalita->setObjectName(QStringLiteral("GpModalita"));
  auto* modeLayout = new QVBoxLayout(modalita);
  for (size_t i = 0; i < kModeCaptions.size(); ++i) {
    auto* button = new QRadioButton(Text(kModeCaptions[i]), modalita);
    button->setObjectName(QString::fromLatin1(kModeNames[i]));
    button->setToolTip(Text(kModeHints[i]));
    modeLayout->addWidget(button);
    options_[Control::GpModalita].emplace_back(button, kModeCaptions[i]);
    connect(button, &QRadioButton::toggled, this, [this](bool checked) {
      if (checked) RbModoVo61Click();
    });
  }
  layout->addWidget(modalita);

  // PnTerminale and PnSostituzioni share one place; the mode shows one of them.
  auto* shared = new QGridLayout;
  pnTerminale_ =
      BuildCharacterPanel("PnTerminale", "Preamboli", "Postamboli", kPreambles, kPostambles);
  pnSostituzioni_ = BuildCharacterPanel("PnSostituzioni", "Sostituisci Carattere", "Con Carattere",
                                        kReplaced, kReplacements);
  shared->addWidget(pnTerminale_, 0, 0);
  shared->addWidget(pnSostituzioni_, 0, 0);
  layout->addLayout(shared);

  pnEmulazione_ = new QFrame(column);
  pnEmulazione_->setObjectName(QStringLiteral("PnEmulazione"));
  auto* delays = new QGridLayout(pnEmulazione_);
  delays->addWidget(new QLabel(Text("Gestione ritardi nell'invio dati alla tastiera")), 0, 0, 1, 2);
  const std::array<std::pair<Control, const char*>, 3> delayFields{{
      {Control::SpRitardoIntercar, "Ritardo millisecondi intercarattere:"},
      {Control::SpRitardorecord, "Ritardo millisecondi fine record:"},
      {Control::SpRitardoOgni, "Ritardo di 1 secondo ogni X caratteri ricevuti:"},
  }};
  for (int row = 1; const auto& [field, caption] : delayFields) {
    auto* label = new QLabel(Text(caption), pnEmulazione_);
    label->setObjectName(QString::fromStdString(LabelName(field)));
    delays->addWidget(label, row, 0);
    delays->addWidget(AddSpin(field, pnEmulazione_), row++, 1);
  }
  spins_[Control::SpRitardoOgni]->setValue(2500);
  layout->addWidget(pnEmulazione_);

  auto* filename = new QGroupBox(Text("Nome file dati ricevuti dal terminale"), column);
  filename->setObjectName(QStringLiteral("gpFilename"));
  gpFilename_ = filename;
  auto* files = new QGridLayout(filename);
  edNomeFile_ = new QLineEdit(filename);
  edNomeFile_->setObjectName(QStringLiteral("EdNomeFile"));
  auto* cercaFile = new QPushButton(Text("Seleziona File"), filename);
  cercaFile->setObjectName(QStringLiteral("BtCercaFile"));
  btCercaFile_ = cercaFile;
  connect(cercaFile, &QPushButton::clicked, this, &SettingsDialog::BtCercaFileClick);
  ckSovrascrivi_ = new QCheckBox(Text("Sovrascrivi i dati esistenti"), filename);
  ckSovrascrivi_->setObjectName(QStringLiteral("CkSovrascrivi"));
  connect(ckSovrascrivi_, &QCheckBox::toggled, this,
          [this](bool ticked) { settings_.Overwrite = ticked ? 1 : 0; });
  edNomeCartella_ = new QLineEdit(filename);
  edNomeCartella_->setObjectName(QStringLiteral("EdNomeCartella"));
  auto* cercaCartella = new QPushButton(Text("Seleziona Cartella"), filename);
  cercaCartella->setObjectName(QStringLiteral("BtCercaCartella"));
  // Enter in a field must not open a chooser: no button of the dialog is a default one.
  for (QPushButton* button : {cercaFile, cercaCartella}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  connect(cercaCartella, &QPushButton::clicked, this, &SettingsDialog::BtCercaCartellaClick);
  files->addWidget(edNomeFile_, 0, 0);
  files->addWidget(cercaFile, 0, 1);
  files->addWidget(ckSovrascrivi_, 1, 0, 1, 2);
  files->addWidget(new QLabel(Text("Cartella contenente i file da inviare al terminale")), 2, 0, 1,
                   2);
  files->addWidget(edNomeCartella_, 3, 0);
  files->addWidget(cercaCartella, 3, 1);
  layout->addWidget(filename);
  layout->addStretch();
  return column;
}

QWidget* SettingsDialog::BuildCharacterPanel(const char* name, const char* left, const char* right,
                                             std::span<const Control> leftFields,
                                             std::span<const Control> rightFields) {
  auto* panel = new QFrame(this);
  panel->setObjectName(QString::fromLatin1(name));
  auto* grid = new QGridLayout(panel);
  grid->addWidget(new QLabel(Text(left)), 0, 0, 1, 2);
  grid->addWidget(new QLabel(Text(right)), 0, 2, 1, 2);
  const auto addColumn = [&](std::span<const Control> fields, int column) {
    for (int row = 1; Control field : fields) {
      auto* label = new QLabel(panel);
      label->setObjectName(QString::fromStdString(LabelName(field)));
      label->setMinimumWidth(40);
      grid->addWidget(AddSpin(field, panel, label), row, column);
      grid->addWidget(label, row++, column + 1);
    }
  };
  addColumn(leftFields, 0);
  addColumn(rightFields, 2);
  grid->addWidget(new QLabel(Text("(-1 = nessun carattere)")), 6, 0, 1, 4);
  return panel;
}

QSpinBox* SettingsDialog::AddSpin(Control field, QWidget* parent, QLabel* characterLabel) {
  auto* spin = new SpinField(field, parent);
  spin->setObjectName(QString::fromStdString(ControlName(field)));
  const SpinRange range = SpinRangeOf(field);
  spin->setRange(range.minimum, range.maximum);
  spin->setValue(range.minimum);
  if (range.maxLength > 0) spin->Edit()->setMaxLength(range.maxLength);
  spins_[field] = spin;
  if (characterLabel) {
    // From here on (the label starts empty) it names the character the field's text stands
    // for. The spin box reports the texts it sets and the numbers typed; its editor reports
    // the rest (an emptied field).
    const auto showCharacter = [characterLabel, field](const QString& text) {
      characterLabel->setText(Text(CharacterLabel(SpinValueOfText(field, text.toStdString()))));
    };
    connect(spin, &QSpinBox::textChanged, characterLabel, showCharacter);
    connect(spin->Edit(), &QLineEdit::textChanged, characterLabel, showCharacter);
  }
  return spin;
}

QButtonGroup* SettingsDialog::AddOptionGroup(QGroupBox* box,
                                             std::span<const std::string_view> items, int initial,
                                             void (SettingsDialog::*handler)(int)) {
  auto* group = new QButtonGroup(this);
  group->setObjectName(box->objectName());
  for (int id = 0; std::string_view item : items) {
    auto* button = new QRadioButton(Text(item), box);
    box->layout()->addWidget(button);
    button->setChecked(id == initial);
    group->addButton(button, id++);
  }
  // Program selections run the handler too, but only when the selection changes.
  connect(group, &QButtonGroup::idToggled, this, [this, handler](int id, bool checked) {
    if (checked) (this->*handler)(id);
  });
  return group;
}

void SettingsDialog::SelectOptionIndex(QButtonGroup* group, int index) {
  if (index >= 0) {
    group->button(index)->setChecked(true);
    return;
  }
  // An exclusive group never unchecks its last button by itself.
  if (QAbstractButton* checked = group->checkedButton()) {
    group->setExclusive(false);
    checked->setChecked(false);
    group->setExclusive(true);
  }
}

void SettingsDialog::RgPortaClick(int index) {
  settings_.Porta = static_cast<uint16_t>(index + 1);
  ShowDevicePath();
}

void SettingsDialog::RgVelocitaClick(int index) {
  settings_.BaudRate = ParseInt32(kSpeedItems[index]).value_or(0);
}

void SettingsDialog::RgParitaClick(int index) { settings_.Parity = static_cast<uint16_t>(index); }

void SettingsDialog::RgNumBitClick(int index) {
  settings_.DataBits = static_cast<uint16_t>(ParseInt32(kDataBitsItems[index]).value_or(0));
}

void SettingsDialog::RgStopBitClick(int index) {
  settings_.StopBits = static_cast<uint16_t>(ParseInt32(kStopBitsItems[index]).value_or(0));
}

void SettingsDialog::ShowDevicePath() {
  if (settings_.Porta < 1 || settings_.ConfigFilePath.empty()) {
    lbDevice_->clear();
    return;
  }
  const std::string path = DevicePathFor(IniFile(settings_.ConfigFilePath), settings_.Porta);
  lbDevice_->setText(Text("Dispositivo: ") + FromPath(path));
}

void SettingsDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  // The loaded mode sets the height: centre the dialog as it will stay.
  LoadIntoControls();
  CentreOnScreen(*this);
}

void SettingsDialog::LoadIntoControls() {
  try {
    LoadDialogSettings(settings_, executablePath_, *this, SystemConfigEnvironment(configPath_));
    SelectOptionIndex(rgPorta_, OptionIndexForPosition(settings_.Porta - 1, kPortItems.size()));
    SelectOptionIndex(rgVelocita_,
                      OptionIndexForText(kSpeedItems, std::to_string(settings_.BaudRate)));
    SelectOptionIndex(rgParita_, OptionIndexForPosition(settings_.Parity, kParityItems.size()));
    SelectOptionIndex(rgNumBit_,
                      OptionIndexForText(kDataBitsItems, std::to_string(settings_.DataBits)));
    SelectOptionIndex(rgStopBit_,
                      OptionIndexForText(kStopBitsItems, std::to_string(settings_.StopBits)));
    edNomeFile_->setText(FromPath(settings_.NomeFile));
    edNomeCartella_->setText(FromPath(settings_.NomeCartella));
    ShowDevicePath();
    RbModoVo61Click();
  } catch (const std::exception& e) {
    ui_.ShowError(e.what());
  }
}

void SettingsDialog::RbModoVo61Click() {
  for (const auto& [button, caption] : options_[Control::GpModalita]) {
    if (!button->isChecked()) continue;
    const std::optional<PanelArrangement> arrangement = ArrangementFor(caption);
    if (!arrangement) continue;
    pnTerminale_->setVisible(arrangement->terminaleVisible);
    pnSostituzioni_->setVisible(arrangement->sostituzioniVisible);
    pnEmulazione_->setVisible(arrangement->emulazioneVisible);
    if (arrangement->recordDelaysEnabled) {
      for (Control field : {Control::SpRitardorecord, Control::SpRitardoOgni}) {
        spins_[field]->setEnabled(*arrangement->recordDelaysEnabled);
        findChild<QLabel*>(QString::fromStdString(LabelName(field)))
            ->setEnabled(*arrangement->recordDelaysEnabled);
      }
    }
    gpFilename_->setVisible(arrangement->filenameVisible);
    if (arrangement->dataFileEnabled) {
      for (QWidget* widget :
           {static_cast<QWidget*>(edNomeFile_), static_cast<QWidget*>(btCercaFile_),
            static_cast<QWidget*>(ckSovrascrivi_)}) {
        widget->setEnabled(*arrangement->dataFileEnabled);
      }
    }
  }
  FitToArrangement();
}

void SettingsDialog::BtSaveClick() {
  try {
    SaveSettings(settings_, *this);
    ui_.MessageBox("Configurazione Memorizzata!");
    settings_.SettingsSaved = true;
  } catch (const std::exception& e) {
    ui_.ShowError(e.what());
  }
}

void SettingsDialog::BtCercaFileClick() {
  const std::string start = FolderOf(ToPath(edNomeFile_->text()));
  if (auto chosen = ChooseFile(Text("Selezionare file scarico dati"), FromPath(start))) {
    edNomeFile_->setText(*chosen);
  }
}

void SettingsDialog::BtCercaCartellaClick() {
  const std::string start = FolderOf(ToPath(edNomeCartella_->text()));
  if (auto chosen = ChooseFolder(Text("Selezionare una Cartella"), FromPath(start))) {
    edNomeCartella_->setText(FromPath(FolderWithSeparator(ToPath(*chosen))));
  }
}

std::optional<QString> SettingsDialog::ChooseFile(const QString& title,
                                                  const QString& startFolder) {
  // A data file that does not exist yet may be named: the terminal's records create it.
  QFileDialog dialog(this, title, startFolder);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // Qt's file dialogs answer with "/" on every platform; Windows users read and type backslashes.
  return QDir::toNativeSeparators(dialog.selectedFiles().front());
}

std::optional<QString> SettingsDialog::ChooseFolder(const QString& title,
                                                    const QString& startFolder) {
  const QString folder = QFileDialog::getExistingDirectory(this, title, startFolder);
  if (folder.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(folder);
}

// The controls as the settings load and save see them.

void SettingsDialog::SelectOption(Control group, std::string_view caption) {
  for (const auto& [button, text] : options_[group]) {
    if (text == caption) button->setChecked(true);
  }
}

std::optional<std::string> SettingsDialog::SelectedOption(Control group) const {
  for (const auto& [button, text] : options_.at(group)) {
    if (button->isChecked()) return std::string(text);
  }
  return std::nullopt;
}

void SettingsDialog::SetTicked(Control, bool ticked) { ckSovrascrivi_->setChecked(ticked); }

void SettingsDialog::SetSpinValue(Control field, int value) { spins_.at(field)->setValue(value); }

int SettingsDialog::SpinValue(Control field) const {
  return SpinValueOfText(field, spins_.at(field)->text().toStdString());
}

std::string SettingsDialog::EditText(Control edit) const {
  return ToPath((edit == Control::EdNomeFile ? edNomeFile_ : edNomeCartella_)->text());
}

}  // namespace qv
