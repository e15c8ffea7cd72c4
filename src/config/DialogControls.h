#pragma once
// The settings dialog's controls as the settings load and save see them. The Qt dialog
// implements this; the load and save never touch a widget, so they are tested without one.
//
//   SelectOption(group, caption)  GpFlusso / GpModalita: select the option with exactly this
//                                 caption (running its click handler); no match changes nothing
//   SelectedOption(group)         the caption of the group's first selected option, if any
//   SetTicked(box, ticked)        CkSovrascrivi: set the tick; a change runs its click handler
//   SetSpinValue(field, value)    a spin field: shows `value` brought into the field's range
//   SpinValue(field)              the number the field's text spells, or the field's minimum
//   EditText(edit)                EdNomeFile / EdNomeCartella: the text as entered (UTF-8)
// Thread: UI thread only.
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Control names are the dialog's own (prefixes: Gp group, Ed edit, Ck check box, Sp spin field).
enum class Control {
  GpFlusso,
  GpModalita,
  EdNomeFile,
  EdNomeCartella,
  CkSovrascrivi,
  SpRitardoIntercar,
  SpRitardorecord,
  SpRitardoOgni,
  spPre1,
  spPre2,
  spPre3,
  spPost1,
  spPost2,
  spPost3,
  SpDaSostituire1,
  SpDaSostituire2,
  SpDaSostituire3,
  SpDaSostituire4,
  SpDaSostituire5,
  SpSostituito1,
  SpSostituito2,
  SpSostituito3,
  SpSostituito4,
  SpSostituito5,
};

class SettingsDialogControls {
 public:
  virtual ~SettingsDialogControls() = default;

  virtual void SelectOption(Control group, std::string_view caption) = 0;
  virtual std::optional<std::string> SelectedOption(Control group) const = 0;
  virtual void SetTicked(Control box, bool ticked) = 0;
  virtual void SetSpinValue(Control field, int value) = 0;
  virtual int SpinValue(Control field) const = 0;
  virtual std::string EditText(Control edit) const = 0;
};

}  // namespace qv
