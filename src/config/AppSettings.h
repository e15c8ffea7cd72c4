#pragma once
// The settings record: one field per configuration key, named after it, plus the values a load
// leaves behind. There is no validation layer: a field holds what was loaded or saved, cut to
// its width; consumers read it at the moment of use, so a saved change applies at once.
//
// One instance lives for the whole run, owned by the application and handed by reference to
// the parts that read it. Thread: UI thread only.
#include <cstdint>
#include <string>

namespace qv {

struct AppSettings {
  // [Port Configuration]
  uint16_t Porta = 0;  // 1 = COM1
  int32_t BaudRate = 0;
  uint16_t Parity = 0;  // 0 none, 1 even, 2 mark, 3 odd, 4 space
  uint16_t DataBits = 0;
  uint16_t StopBits = 0;
  std::string ControlloFlusso;  // "NESSUNO", "HARDWARE", "SOFTWARE"
  // [File Configuration]
  std::string NomeFile;
  std::string NomeCartella;
  int16_t Overwrite = 0;
  // [Modality]
  std::string Modo;  // "KR418", "VO61/VU51", "EMULAZIONE TASTIERA"
  // [Delay Emulation]
  int16_t Intercar = 0;
  int16_t Record = 0;
  int16_t OgniXcar = 0;
  // [Terminal Configuration]: character codes, -1 for none
  int16_t Preamble1 = 0, Preamble2 = 0, Preamble3 = 0;
  int16_t Postamble1 = 0, Postamble2 = 0, Postamble3 = 0;
  // [Optional Replacement]
  int16_t Character1 = 0, Character2 = 0, Character3 = 0, Character4 = 0, Character5 = 0;
  int16_t Substitute1 = 0, Substitute2 = 0, Substitute3 = 0, Substitute4 = 0, Substitute5 = 0;

  // Set by a load that finds no "Porta"; never cleared while the program runs.
  bool PortSettingsMissing = false;
  // Set by every successful save of the settings dialog; the main window clears it before
  // opening the dialog and reconnects when it is set afterwards.
  bool SettingsSaved = false;
  // The configuration file of the last load; the save writes there.
  std::string ConfigFilePath;
};

inline constexpr const char* kModeKR418 = "KR418";
inline constexpr const char* kModeReader = "VO61/VU51";
inline constexpr const char* kModeKeyboard = "EMULAZIONE TASTIERA";

inline constexpr const char* kFlowNone = "NESSUNO";
inline constexpr const char* kFlowHardware = "HARDWARE";
inline constexpr const char* kFlowSoftware = "SOFTWARE";

}  // namespace qv
