#include "VariantControls.h"

#include <stdexcept>

namespace qv::powercut {

void SetVariantFields(AppSettings& settings, int variant) {
  const bool second = variant != 0;
  settings.Porta = second ? 7 : 2;
  settings.BaudRate = second ? 115200 : 9600;
  settings.Parity = second ? 2 : 0;
  settings.DataBits = second ? 7 : 8;
  settings.StopBits = second ? 2 : 1;
  settings.Overwrite = second ? 1 : 0;
}

// The dialog's save only reads the controls; a load would write them, and this tool never loads.
void VariantControls::SelectOption(Control, std::string_view) {
  throw std::logic_error("the configuration saver never loads");
}
void VariantControls::SetTicked(Control, bool) {
  throw std::logic_error("the configuration saver never loads");
}
void VariantControls::SetSpinValue(Control, int) {
  throw std::logic_error("the configuration saver never loads");
}

std::optional<std::string> VariantControls::SelectedOption(Control group) const {
  const bool second = variant_ != 0;
  if (group == Control::GpFlusso) return second ? kFlowHardware : kFlowNone;
  return second ? kModeKeyboard : kModeKR418;
}

// Every spin field gets a value of its own, so a file that mixes the two variants anywhere
// differs from both.
int VariantControls::SpinValue(Control field) const {
  const int index = static_cast<int>(field);
  return variant_ != 0 ? 200 - index : index + 1;
}

std::string VariantControls::EditText(Control edit) const {
  if (edit == Control::EdNomeFile) {
    return variant_ != 0 ? "/data/second-variant-of-the-data-file.txt" : "/data/first.txt";
  }
  return variant_ != 0 ? "/data/upload-second/" : "/data/up1/";
}

}  // namespace qv::powercut
