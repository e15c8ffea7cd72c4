#include "config/SettingsFile.h"

#include <array>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "common/Cp1252.h"
#include "common/ErrorCodes.h"
#include "common/Errors.h"
#include "config/ConfigPath.h"
#include "config/IniFile.h"
#include "config/IntegerText.h"
#include "config/Utf8Path.h"

namespace qv {
namespace {

// What the read returns for a key that is not there.
constexpr std::string_view kAbsent = "ERROR";

using Field = std::variant<uint16_t AppSettings::*, int16_t AppSettings::*, int32_t AppSettings::*,
                           std::string AppSettings::*>;

// Default of a text key; the two paths depend on where the executable is.
enum class TextDefault { Empty, DataFile, UploadFolder };

// How the settings dialog takes part in a key's load and save.
enum class DialogRole {
  Record,  // loaded into the record; saved from it (the option groups keep it current)
  Option,  // loaded text only selects an option; saved from the selected option's caption
  Edit,    // loaded into the record; saved from the edit's text
  Check,   // loaded, then sets the check box (whose handler keeps the field current)
  Spin,    // loaded, then sets the spin field; saved from the spin field
};

struct SettingKey {
  std::string_view section;
  std::string_view key;
  Field field;
  int32_t loadDefault = 0;
  int32_t dialogDefault = 0;
  TextDefault textDefault = TextDefault::Empty;
  DialogRole role = DialogRole::Record;
  std::optional<Control> control;
};

constexpr std::string_view kPort = "Port Configuration";
constexpr std::string_view kFile = "File Configuration";
constexpr std::string_view kModality = "Modality";
constexpr std::string_view kDelay = "Delay Emulation";
constexpr std::string_view kTerminal = "Terminal Configuration";
constexpr std::string_view kReplace = "Optional Replacement";

using S = AppSettings;
using R = DialogRole;
using C = Control;
using T = TextDefault;

// The file, in the order it is read and written.
//  section      key                field                load  dialog  text default  dialog role
const std::array<SettingKey, 29> kKeys{{
    {kPort, "Porta", &S::Porta, 10, 10, T::Empty, R::Record, {}},
    {kPort, "BaudRate", &S::BaudRate, 1200, 1200, T::Empty, R::Record, {}},
    {kPort, "Parity", &S::Parity, 4, 4, T::Empty, R::Record, {}},
    {kPort, "DataBits", &S::DataBits, 7, 7, T::Empty, R::Record, {}},
    {kPort, "StopBits", &S::StopBits, 2, 2, T::Empty, R::Record, {}},
    {kPort, "ControlloFlusso", &S::ControlloFlusso, 0, 0, T::Empty, R::Option, C::GpFlusso},
    {kFile, "NomeFile", &S::NomeFile, 0, 0, T::DataFile, R::Edit, C::EdNomeFile},
    {kFile, "NomeCartella", &S::NomeCartella, 0, 0, T::UploadFolder, R::Edit, C::EdNomeCartella},
    {kFile, "Overwrite", &S::Overwrite, 0, 0, T::Empty, R::Check, C::CkSovrascrivi},
    {kModality, "Modo", &S::Modo, 0, 0, T::Empty, R::Option, C::GpModalita},
    {kDelay, "Intercar", &S::Intercar, 0, 0, T::Empty, R::Spin, C::SpRitardoIntercar},
    {kDelay, "Record", &S::Record, 0, 0, T::Empty, R::Spin, C::SpRitardorecord},
    {kDelay, "OgniXcar", &S::OgniXcar, 0, 2500, T::Empty, R::Spin, C::SpRitardoOgni},
    {kTerminal, "Preamble1", &S::Preamble1, -1, -1, T::Empty, R::Spin, C::spPre1},
    {kTerminal, "Preamble2", &S::Preamble2, -1, -1, T::Empty, R::Spin, C::spPre2},
    {kTerminal, "Preamble3", &S::Preamble3, -1, -1, T::Empty, R::Spin, C::spPre3},
    {kTerminal, "Postamble1", &S::Postamble1, -1, -1, T::Empty, R::Spin, C::spPost1},
    {kTerminal, "Postamble2", &S::Postamble2, -1, -1, T::Empty, R::Spin, C::spPost2},
    {kTerminal, "Postamble3", &S::Postamble3, -1, -1, T::Empty, R::Spin, C::spPost3},
    {kReplace, "Character1", &S::Character1, -1, -1, T::Empty, R::Spin, C::SpDaSostituire1},
    {kReplace, "Character2", &S::Character2, -1, -1, T::Empty, R::Spin, C::SpDaSostituire2},
    {kReplace, "Character3", &S::Character3, -1, -1, T::Empty, R::Spin, C::SpDaSostituire3},
    {kReplace, "Character4", &S::Character4, -1, -1, T::Empty, R::Spin, C::SpDaSostituire4},
    {kReplace, "Character5", &S::Character5, -1, -1, T::Empty, R::Spin, C::SpDaSostituire5},
    {kReplace, "Substitute1", &S::Substitute1, -1, -1, T::Empty, R::Spin, C::SpSostituito1},
    {kReplace, "Substitute2", &S::Substitute2, -1, -1, T::Empty, R::Spin, C::SpSostituito2},
    {kReplace, "Substitute3", &S::Substitute3, -1, -1, T::Empty, R::Spin, C::SpSostituito3},
    {kReplace, "Substitute4", &S::Substitute4, -1, -1, T::Empty, R::Spin, C::SpSostituito4},
    {kReplace, "Substitute5", &S::Substitute5, -1, -1, T::Empty, R::Spin, C::SpSostituito5},
}};

bool IsText(const SettingKey& k) { return std::holds_alternative<std::string S::*>(k.field); }

std::string& TextField(AppSettings& s, const SettingKey& k) {
  return s.*std::get<std::string S::*>(k.field);
}

// Stores a number in a numeric field; 16-bit fields keep the low 16 bits.
void StoreNumber(AppSettings& s, const SettingKey& k, int32_t value) {
  std::visit(
      [&](auto member) {
        using Member = std::remove_reference_t<decltype(s.*member)>;
        if constexpr (std::is_integral_v<Member>) s.*member = static_cast<Member>(value);
      },
      k.field);
}

int32_t NumberField(const AppSettings& s, const SettingKey& k) {
  return std::visit(
      [&](auto member) -> int32_t {
        using Member = std::remove_cvref_t<decltype(s.*member)>;
        if constexpr (std::is_integral_v<Member>) {
          return s.*member;
        } else {
          return 0;
        }
      },
      k.field);
}

std::string DefaultText(const SettingKey& k, const SettingsPlace& place) {
  switch (k.textDefault) {
    case TextDefault::Empty:
      return {};
    case TextDefault::DataFile:
      return place.dataFile;
    case TextDefault::UploadFolder:
      return place.uploadFolder;
  }
  return {};
}

// The program's own place: the file and the defaults follow where the executable is.
SettingsPlace PlaceOfProgram(const std::string& executablePath,
                             const ConfigEnvironment& environment) {
  return {ChooseConfigPath(executablePath, environment),
          DefaultDataFile(executablePath, environment),
          DefaultUploadFolder(executablePath, environment)};
}

// The character-code keys: a byte value, or -1 for none.
bool IsCharacterCode(const SettingKey& k) {
  return k.section == kTerminal || k.section == kReplace;
}

constexpr int32_t kNoCharacter = -1;
constexpr int32_t kLastCharacter = 255;

// A hand-edited code outside the byte range would reach the data file as the wrong byte (256
// is stored as NUL): it counts as no character, and the load says so.
int32_t CharacterCodeOrNone(const SettingKey& k, int32_t code, std::vector<std::string>& notes) {
  if (code >= kNoCharacter && code <= kLastCharacter) return code;
  notes.push_back(" Impostazione " + std::string(k.key) + "=" + std::to_string(code) +
                  " fuori intervallo (-1..255): nessun carattere");
  return kNoCharacter;
}

// A mode of another spelling or letter case delivers no data record: the program refuses
// them, and says so at once rather than at the first record.
void CheckMode(const std::string& mode, std::vector<std::string>& notes) {
  for (const char* known : {kModeKR418, kModeReader, kModeKeyboard}) {
    if (mode == known) return;
  }
  // The value is UTF-8 text from the file; the status line is the product's cp1252.
  notes.push_back(" Modalit\xE0 sconosciuta nelle impostazioni: \"" + Utf8ToCp1252(mode) +
                  "\" (i record di dati saranno rifiutati)");
}

// Both loads. `controls` is the dialog's, or null for the main window's load.
std::vector<std::string> Load(AppSettings& s, const SettingsPlace& place,
                              SettingsDialogControls* controls) {
  std::vector<std::string> notes;
  s.ConfigFilePath = place.configPath;
  const IniFile ini(s.ConfigFilePath);
  for (const SettingKey& k : kKeys) {
    const std::string text = ini.ReadString(k.section, k.key, kAbsent);
    const bool absent = text == kAbsent;
    if (absent && k.field == Field(&S::Porta)) s.PortSettingsMissing = true;

    if (IsText(k)) {
      const std::string value = absent ? DefaultText(k, place) : text;
      if (controls && k.role == DialogRole::Option) {
        controls->SelectOption(*k.control, value);
      } else {
        TextField(s, k) = value;
      }
      continue;
    }

    std::optional<int32_t> number =
        absent ? (controls ? k.dialogDefault : k.loadDefault) : ParseInt32(text);
    if (!number) throw AppError(InvalidIntegerMessage(text));
    if (IsCharacterCode(k)) number = CharacterCodeOrNone(k, *number, notes);
    StoreNumber(s, k, *number);
    if (!controls) continue;
    if (k.role == DialogRole::Check) controls->SetTicked(*k.control, NumberField(s, k) != 0);
    if (k.role == DialogRole::Spin) controls->SetSpinValue(*k.control, NumberField(s, k));
  }
  // Without a configuration file there is no mode to judge yet: the first start says instead
  // that the settings are still to be made.
  std::error_code noFile;
  if (!controls && std::filesystem::exists(Utf8Path(s.ConfigFilePath), noFile)) {
    CheckMode(s.Modo, notes);
  }
  return notes;
}

}  // namespace

std::vector<std::string> LoadSettings(AppSettings& settings, const std::string& executablePath,
                                      const ConfigEnvironment& environment) {
  return Load(settings, PlaceOfProgram(executablePath, environment), nullptr);
}

std::vector<std::string> LoadSettingsAt(AppSettings& settings, const SettingsPlace& place) {
  return Load(settings, place, nullptr);
}

std::vector<std::string> LoadDialogSettings(AppSettings& settings,
                                            const std::string& executablePath,
                                            SettingsDialogControls& controls,
                                            const ConfigEnvironment& environment) {
  return Load(settings, PlaceOfProgram(executablePath, environment), &controls);
}

void SaveSettings(AppSettings& s, SettingsDialogControls& controls) {
  for (const SettingKey& k : kKeys) {
    if (k.role == DialogRole::Edit) TextField(s, k) = controls.EditText(*k.control);
  }
  // The per-user folder does not exist before the first save; a folder that cannot be made
  // is the same refused write as a file that cannot be.
  if (const std::string folder = FolderOf(s.ConfigFilePath); !folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(Utf8Path(folder), error);
    if (error) throw AppError(WriteRefusedMessage(s.ConfigFilePath));
  }
  std::vector<IniEntry> entries;
  for (const SettingKey& k : kKeys) {
    if (k.role == DialogRole::Option) {
      if (auto caption = controls.SelectedOption(*k.control)) TextField(s, k) = *caption;
    }
    if (k.role == DialogRole::Spin) StoreNumber(s, k, controls.SpinValue(*k.control));
    entries.push_back(
        {k.section, k.key, IsText(k) ? TextField(s, k) : std::to_string(NumberField(s, k))});
  }
  // One replacement of the file for all 29 keys: the save lands whole or not at all.
  IniFile(s.ConfigFilePath).WriteStrings(entries);
}

}  // namespace qv
