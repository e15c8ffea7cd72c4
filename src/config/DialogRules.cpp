#include "config/DialogRules.h"

#include <algorithm>

#include "common/OsFiles.h"
#include "config/IntegerText.h"

namespace qv {
namespace {

constexpr std::array<std::string_view, 32> kControlNames{
    "NULL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",  //
    "BS",   "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",   //
    "DLE",  "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",  //
    "CAN",  "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

constexpr std::array<std::string_view, 256> BuildCharNames() {
  std::array<std::string_view, 256> names{};
  for (size_t i = 0; i < kControlNames.size(); ++i) names[i] = kControlNames[i];
  names[32] = "SPACE";
  names[127] = "DEL";
  names[255] = "SP";
  return names;
}

constexpr std::array<std::string_view, 256> kCharNames = BuildCharNames();

struct ControlInfo {
  Control control;
  std::string_view name;
  SpinRange range;
};

constexpr SpinRange kCharacterRange{-1, 255, 3};

//  control                     name                 min   max  longest entry
constexpr std::array<ControlInfo, 24> kControls{{
    {Control::GpFlusso, "GpFlusso", {}},
    {Control::GpModalita, "GpModalita", {}},
    {Control::EdNomeFile, "EdNomeFile", {}},
    {Control::EdNomeCartella, "EdNomeCartella", {}},
    {Control::CkSovrascrivi, "CkSovrascrivi", {}},
    {Control::SpRitardoIntercar, "SpRitardoIntercar", {0, 9999, 0}},
    {Control::SpRitardorecord, "SpRitardorecord", {0, 9999, 0}},
    {Control::SpRitardoOgni, "SpRitardoOgni", {1, 5000, 0}},
    {Control::spPre1, "spPre1", kCharacterRange},
    {Control::spPre2, "spPre2", kCharacterRange},
    {Control::spPre3, "spPre3", kCharacterRange},
    {Control::spPost1, "spPost1", kCharacterRange},
    {Control::spPost2, "spPost2", kCharacterRange},
    {Control::spPost3, "spPost3", kCharacterRange},
    {Control::SpDaSostituire1, "SpDaSostituire1", kCharacterRange},
    {Control::SpDaSostituire2, "SpDaSostituire2", kCharacterRange},
    {Control::SpDaSostituire3, "SpDaSostituire3", kCharacterRange},
    {Control::SpDaSostituire4, "SpDaSostituire4", kCharacterRange},
    {Control::SpDaSostituire5, "SpDaSostituire5", kCharacterRange},
    {Control::SpSostituito1, "SpSostituito1", kCharacterRange},
    {Control::SpSostituito2, "SpSostituito2", kCharacterRange},
    {Control::SpSostituito3, "SpSostituito3", kCharacterRange},
    {Control::SpSostituito4, "SpSostituito4", kCharacterRange},
    {Control::SpSostituito5, "SpSostituito5", kCharacterRange},
}};

const ControlInfo& InfoOf(Control control) {
  return *std::ranges::find(kControls, control, &ControlInfo::control);
}

struct ModeArrangement {
  std::string_view mode;
  PanelArrangement arrangement;
};

//  mode                     PnTerminale PnSostituzioni PnEmulazione record delays gpFilename
//                                                                                 data file
constexpr std::array<ModeArrangement, 3> kArrangements{{
    {"KR418", {false, true, false, std::nullopt, true, true}},
    {"VO61/VU51", {true, false, true, false, false, std::nullopt}},
    {"EMULAZIONE TASTIERA", {false, true, true, true, true, false}},
}};

}  // namespace

const std::array<std::string_view, 256>& CharNameTable() { return kCharNames; }

std::string CharacterLabel(int value) {
  if (value == -1) return " ";
  if (value < 0 || value > 255) return {};
  if (!kCharNames[value].empty()) return std::string(kCharNames[value]);
  return std::string(1, static_cast<char>(value));
}

int OptionIndexForPosition(int position, int count) { return std::clamp(position, -1, count - 1); }

int OptionIndexForText(std::span<const std::string_view> items, std::string_view text) {
  const auto it = std::ranges::find(items, text);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

SpinRange SpinRangeOf(Control field) { return InfoOf(field).range; }

int SpinValueOfText(Control field, std::string_view text) {
  const SpinRange range = SpinRangeOf(field);
  const std::optional<int32_t> value = ParseInt32(text);
  return value ? std::clamp<int>(*value, range.minimum, range.maximum) : range.minimum;
}

bool IsCharacterField(Control field) { return SpinRangeOf(field).maximum == 255; }

std::string ControlName(Control control) { return std::string(InfoOf(control).name); }

std::string LabelName(Control field) { return "lb" + ControlName(field).substr(2); }

std::optional<PanelArrangement> ArrangementFor(std::string_view mode) {
  const auto it = std::ranges::find(kArrangements, mode, &ModeArrangement::mode);
  if (it == kArrangements.end()) return std::nullopt;
  return it->arrangement;
}

std::string FolderWithSeparator(std::string_view folder) {
  std::string result(folder);
  if (!result.empty() && result.back() != '/' && result.back() != os::PathSeparator()) {
    result += os::PathSeparator();
  }
  return result;
}

}  // namespace qv
