#pragma once
// Loading and saving AppSettings: the configuration file beside the executable, six sections,
// 29 keys, read and written in one fixed order.
//
//   LoadSettings(s, exe[, env])        the main window's load: every key into `s`, defaults for
//                                      absent keys ("Porta" absent sets PortSettingsMissing);
//                                      returns status lines about values it could not take
//   LoadSettingsAt(s, place)          the same load from a named file, with the defaults given
//                                      (the service: --config, its state folder)
//   LoadDialogSettings(s, exe, ctl[, env])
//                                      the settings dialog's load: the same, except that the
//                                      flow control and mode only select options in `ctl`,
//                                      "OgniXcar" defaults to 2500, and the check box and spin
//                                      fields are set from each field as it is loaded
//   SaveSettings(s, ctl)               the dialog's save: edits, selected options and spin
//                                      fields into `s`, then all 29 keys to s.ConfigFilePath
//                                      (its folder is created when missing)
//
// Every load sets s.ConfigFilePath afresh with ChooseConfigPath(exe, env), so the INI named on
// the command line is used when there is one, else the file beside the program while its
// folder is writable and the per-user one otherwise; the save writes wherever the last load
// looked. The default paths of the data file and the upload folder are those of the named INI,
// or else of the executable.
// A character code outside -1..255 counts as -1 (no character), with a status line naming the
// key; a mode that is none of the three texts (compared exactly) gets a status line too.
// A key whose value reads "ERROR" counts as absent. A numeric value that is not an integer
// stops the load with AppError("'<text>' is not a valid integer value"): the keys before it
// hold their new values, that key and the ones after it keep the old. The save writes all 29
// keys in one replacement of the file, so a refused write (AppError("Unable to write to
// <path>")) leaves the file as it was, every key of it.
// Thread: UI thread only (the record has no lock).
#include <string>
#include <vector>

#include "config/AppSettings.h"
#include "config/ConfigPath.h"
#include "config/DialogControls.h"

namespace qv {

// Where a load reads, and what the two path keys hold when the file names none.
struct SettingsPlace {
  std::string configPath;
  std::string dataFile;
  std::string uploadFolder;
};

std::vector<std::string> LoadSettings(
    AppSettings& settings, const std::string& executablePath,
    const ConfigEnvironment& environment = SystemConfigEnvironment());
std::vector<std::string> LoadSettingsAt(AppSettings& settings, const SettingsPlace& place);
std::vector<std::string> LoadDialogSettings(
    AppSettings& settings, const std::string& executablePath, SettingsDialogControls& controls,
    const ConfigEnvironment& environment = SystemConfigEnvironment());
void SaveSettings(AppSettings& settings, SettingsDialogControls& controls);

}  // namespace qv
