#pragma once
// SettingsDialog: the settings dialog. It edits the one AppSettings record of the program.
//
//   SettingsDialog(settings, exe, ui, parent, ini)  a fresh dialog; showing it loads the INI
//                                              file into `settings` and the controls: `ini`,
//                                              the one named on the command line, or else the
//                                              one found from `exe`
//   BtSaveClick()       saves all keys, confirms with "Configurazione Memorizzata!" through
//                       `ui`, sets settings.SettingsSaved; a failure goes to ui.ShowError
//   BtCercaFileClick(), BtCercaCartellaClick()   the file and folder choosers
//   ChooseFile, ChooseFolder    the platform dialogs; tests override them so nothing blocks
//
// The option groups and the overwrite box write their field of `settings` as soon as they
// change; the mode, flow control, edits and spin fields reach it only through the save. Every
// control carries its own name as object name ("RgPorta", "spPre1", "lbPre1", ...). The
// dialog's rules live in DialogRules.h; this class only wires widgets to them.
// The dialog deletes itself when closed (Qt::WA_DeleteOnClose): create it with new.
// Thread: UI thread only. `settings` and `ui` must outlive the dialog.
#include <QDialog>
#include <QString>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/UiServices.h"
#include "config/AppSettings.h"
#include "config/DialogControls.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace qv {

class SettingsDialog : public QDialog, private SettingsDialogControls {
 public:
  SettingsDialog(AppSettings& settings, std::string executablePath, UiServices& ui,
                 QWidget* parent = nullptr, std::string configPath = {});

  void BtSaveClick();
  void BtCercaFileClick();
  void BtCercaCartellaClick();

 protected:
  void showEvent(QShowEvent* event) override;

  virtual std::optional<QString> ChooseFile(const QString& title, const QString& startFolder);
  virtual std::optional<QString> ChooseFolder(const QString& title, const QString& startFolder);

 private:
  void LoadIntoControls();
  void FitToArrangement();
  void RbModoVo61Click();
  void ShowDevicePath();
  // An option group of fixed items; `handler` runs with the item's position on selection.
  QButtonGroup* AddOptionGroup(QGroupBox* box, std::span<const std::string_view> items, int initial,
                               void (SettingsDialog::*handler)(int));
  void SelectOptionIndex(QButtonGroup* group, int index);
  void RgPortaClick(int index);
  void RgVelocitaClick(int index);
  void RgParitaClick(int index);
  void RgNumBitClick(int index);
  void RgStopBitClick(int index);

  // SettingsDialogControls
  void SelectOption(Control group, std::string_view caption) override;
  std::optional<std::string> SelectedOption(Control group) const override;
  void SetTicked(Control box, bool ticked) override;
  void SetSpinValue(Control field, int value) override;
  int SpinValue(Control field) const override;
  std::string EditText(Control edit) const override;

  QWidget* BuildPortColumn();
  QWidget* BuildModeColumn();
  QWidget* BuildCharacterPanel(const char* name, const char* left, const char* right,
                               std::span<const Control> leftFields,
                               std::span<const Control> rightFields);
  // A spin field with the range of `field`; a character field also keeps `characterLabel`.
  QSpinBox* AddSpin(Control field, QWidget* parent, QLabel* characterLabel = nullptr);

  AppSettings& settings_;
  std::string executablePath_;
  std::string configPath_;  // named on the command line; empty: the usual INI
  UiServices& ui_;

  QButtonGroup* rgPorta_ = nullptr;
  QButtonGroup* rgVelocita_ = nullptr;
  QButtonGroup* rgParita_ = nullptr;
  QButtonGroup* rgNumBit_ = nullptr;
  QButtonGroup* rgStopBit_ = nullptr;
  std::map<Control, std::vector<std::pair<QRadioButton*, std::string_view>>> options_;
  std::map<Control, QSpinBox*> spins_;
  QLabel* lbDevice_ = nullptr;
  QWidget* pnTerminale_ = nullptr;
  QWidget* pnSostituzioni_ = nullptr;
  QWidget* pnEmulazione_ = nullptr;
  QWidget* gpFilename_ = nullptr;
  QLineEdit* edNomeFile_ = nullptr;
  QLineEdit* edNomeCartella_ = nullptr;
  QAbstractButton* btCercaFile_ = nullptr;
  QCheckBox* ckSovrascrivi_ = nullptr;
  int width_ = 0;  // the widest arrangement's width so far (FitToArrangement)
};

}  // namespace qv
