#include "service/ServicePlace.h"

#include <filesystem>
#include <functional>
#include <system_error>

#include "app/InstanceLock.h"
#include "common/OsFiles.h"
#include "config/Utf8Path.h"

namespace qv::service {

namespace {

// The desktop program's path: the service binary lives beside it.
std::string DesktopProgramPath() { return FolderOf(os::ExecutablePath()) + "quorvane"; }

// The name of the INI without its folder.
std::string NameOf(const std::string& path) {
  const size_t slash = os::LastSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string UsualConfigPath(const ConfigEnvironment& env) {
  return ChooseConfigPath(DesktopProgramPath(), env);
}

SettingsPlace ServicePlace(const std::string& configPath, const ConfigEnvironment& env) {
  // systemd lists one folder per StateDirectory= entry, separated by ":".
  std::string state = env.variable("STATE_DIRECTORY").value_or("");
  state = state.substr(0, state.find(':'));
  if (state.empty()) {
    const std::string program = DesktopProgramPath();
    return {configPath, DefaultDataFile(program, env), DefaultUploadFolder(program, env)};
  }
  if (state.back() != '/') state += '/';
  return {configPath, state + ReplaceExtension(NameOf(configPath), ".Txt"), state + "upload/"};
}

void MakeDefaultFolders(const SettingsPlace& place, const AppSettings& settings) {
  std::error_code ignored;
  if (settings.NomeFile == place.dataFile) {
    if (const std::string folder = FolderOf(place.dataFile); !folder.empty()) {
      std::filesystem::create_directories(Utf8Path(folder), ignored);
    }
  }
  if (settings.NomeCartella == place.uploadFolder) {
    std::filesystem::create_directories(Utf8Path(place.uploadFolder), ignored);
  }
}

std::string ServiceLockPath(const std::string& configPath) {
  // The desktop program's own lock for the same INI, so that the two never serve it together.
  return app::InstanceLock::PathForConfig(
      NamedConfigPath(configPath, DesktopProgramPath(), SystemConfigEnvironment()));
}

}  // namespace qv::service
