#pragma once
// Two complete, different settings for the power-cut rig's configuration saves. The settings
// dialog's save takes some values from the record and the rest from the dialog's controls;
// VariantControls stands in for the controls and SetVariantFields for the record, so that a save
// of variant 0 and one of variant 1 write two valid files that differ in their first key, their
// last key and their length.
//
//   SetVariantFields(s, v)   the record's own fields of variant v (0 or 1)
//   VariantControls(v)       the dialog's controls as they would stand for variant v
// Thread: one thread at a time.
#include "config/AppSettings.h"
#include "config/DialogControls.h"

namespace qv::powercut {

void SetVariantFields(AppSettings& settings, int variant);

class VariantControls : public SettingsDialogControls {
 public:
  explicit VariantControls(int variant) : variant_(variant) {}

  void SelectOption(Control group, std::string_view caption) override;
  std::optional<std::string> SelectedOption(Control group) const override;
  void SetTicked(Control box, bool ticked) override;
  void SetSpinValue(Control field, int value) override;
  int SpinValue(Control field) const override;
  std::string EditText(Control edit) const override;

 private:
  int variant_;
};

}  // namespace qv::powercut
