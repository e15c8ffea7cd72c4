#pragma once
// Where the service finds its settings, and where its records go when the INI names no place.
//
//   UsualConfigPath(env)          the INI the desktop program beside the service reads (beside
//                                 it when writable, else ~/.config/quorvane/quorvane.INI):
//                                 the service without --config serves the same line
//   ServicePlace(ini, env)        the load's place for `ini`: the data file and the upload
//                                 folder default to the unit's state folder ($STATE_DIRECTORY,
//                                 its first entry: <state>/<INI's name>.Txt and <state>/upload/),
//                                 and without one to the desktop program's defaults
//   MakeDefaultFolders(place, s)  creates the folders of the defaults `s` uses, as a first start
//                                 finds none; leaves what it cannot make to the write that
//                                 follows, which reports it
//   ServiceLockPath(ini)          the instance lock that one INI's line is served under: the
//                                 one the desktop program beside the service takes for it
//
// Thread: any.
#include <string>

#include "config/AppSettings.h"
#include "config/ConfigPath.h"
#include "config/SettingsFile.h"

namespace qv::service {

std::string UsualConfigPath(const ConfigEnvironment& env);
SettingsPlace ServicePlace(const std::string& configPath, const ConfigEnvironment& env);
void MakeDefaultFolders(const SettingsPlace& place, const AppSettings& settings);
std::string ServiceLockPath(const std::string& configPath);

}  // namespace qv::service
