#include "config/ConfigPath.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/ErrorCodes.h"
#include "common/Errors.h"
#include "common/OsFiles.h"
#include "config/Utf8Path.h"

namespace qv {

std::string ExecutablePath() { return os::ExecutablePath(); }

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  const size_t nameStart = os::LastSeparator(path) + 1;  // npos + 1 == 0: no folder part
  const size_t dot = path.rfind('.');
  // A dot that starts the name (".quorvane") or sits in a folder name is no extension.
  const size_t stemEnd = (dot != std::string_view::npos && dot > nameStart) ? dot : path.size();
  return std::string(path.substr(0, stemEnd)) + std::string(extension);
}

std::string ConfigPathForExecutable(std::string_view executablePath) {
  return ReplaceExtension(executablePath, ".INI");
}

namespace {

// The separator that ends a folder the way the system's own file dialogs end it.
#ifdef _WIN32
constexpr char kFolderEnd = '\\';
#else
constexpr char kFolderEnd = '/';
#endif

// A base-directory variable counts only when it holds an absolute path; a relative or empty
// one is ignored, as the XDG base-directory rules require.
std::optional<std::string> AbsoluteVariable(const ConfigEnvironment& env, const char* name) {
  std::optional<std::string> value = env.variable(name);
  if (!value || !os::IsAbsolutePath(*value)) return std::nullopt;
  return value;
}

// `base` + `name` + the separator, with one separator between them.
std::string SubFolder(std::string base, std::string_view name, char separator) {
  if (base.back() != '/' && base.back() != '\\') base += separator;
  return base + std::string(name) + separator;
}

#ifdef _WIN32
// Windows keeps a user's settings and data of a program together, in the roaming AppData.
std::string UserConfigFolder(const ConfigEnvironment& env) { return UserDataFolder(env); }

// Program Files refuses a user's writes, which the writability check already sees.
bool UnderSystemPrefix(std::string_view /*folder*/) { return false; }
#else
// A program installed by the package manager must never write beside itself, not even when run
// as root, who may write anywhere: the package's purge would leave those files behind.
bool UnderSystemPrefix(std::string_view folder) {
  return folder.starts_with("/usr/") || folder.starts_with("/opt/");
}

std::string UserConfigFolder(const ConfigEnvironment& env) {
  if (auto configHome = AbsoluteVariable(env, "XDG_CONFIG_HOME")) {
    return SubFolder(*configHome, "quorvane", '/');
  }
  if (auto home = AbsoluteVariable(env, "HOME"))
    return SubFolder(*home + "/.config", "quorvane", '/');
  return {};
}
#endif

// Whether the settings and the default data live beside the program (a portable copy) rather
// than in the user's folders.
bool KeepsFilesBesideProgram(std::string_view executablePath, const ConfigEnvironment& env) {
  const std::string folder = FolderOf(executablePath);
  if (UnderSystemPrefix(folder)) return false;
  return env.writable(folder.empty() ? std::string(".") : folder);
}

}  // namespace

std::string ChooseConfigPath(std::string_view executablePath, const ConfigEnvironment& env) {
  if (!env.configPath.empty()) return env.configPath;
  std::string besideProgram = ConfigPathForExecutable(executablePath);
  if (KeepsFilesBesideProgram(executablePath, env)) return besideProgram;

  // Installed into a system folder: the per-user configuration folder instead.
  const std::string userFolder = UserConfigFolder(env);
  // No home to put it in: stay beside the program, where a save reports the refused write.
  if (userFolder.empty()) return besideProgram;
  return userFolder + "quorvane.INI";
}

std::string NamedConfigPath(std::string_view given, std::string_view executablePath,
                            const ConfigEnvironment& env) {
  const std::filesystem::path named = Utf8Path(given);
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(named, error).lexically_normal();
  // A text the platform cannot take as a path is used as it is: its load reports it.
  if (named.empty() || error) return std::string(given);
  const std::u8string text = full.u8string();
  std::string path(text.begin(), text.end());
  return path == ChooseConfigPath(executablePath, env) ? std::string() : path;
}

ConfigEnvironment SystemConfigEnvironment(std::string configPath) {
  return {
      [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
      },
      [](const std::string& folder) { return os::FolderWritable(folder); },
      std::move(configPath),
  };
}

namespace {

// Where the defaults live: beside the program when its folder is writable (a portable copy),
// else the per-user data folder; empty when there is no per-user folder either.
std::string DefaultsFolder(std::string_view executablePath, const ConfigEnvironment& env) {
  if (KeepsFilesBesideProgram(executablePath, env)) return {};
  return UserDataFolder(env);
}

}  // namespace

std::string UserDataFolder(const ConfigEnvironment& env) {
#ifdef _WIN32
  if (auto appData = AbsoluteVariable(env, "APPDATA")) return SubFolder(*appData, "Quorvane", '\\');
#else
  if (auto dataHome = AbsoluteVariable(env, "XDG_DATA_HOME")) {
    return SubFolder(*dataHome, "quorvane", '/');
  }
  if (auto home = AbsoluteVariable(env, "HOME")) {
    return SubFolder(*home + "/.local/share", "quorvane", '/');
  }
#endif
  return {};
}

std::string DefaultDataFile(std::string_view executablePath, const ConfigEnvironment& env) {
  if (!env.configPath.empty()) return ReplaceExtension(env.configPath, ".Txt");
  const std::string userFolder = DefaultsFolder(executablePath, env);
  // Without a home, beside the program, where the first write reports the refusal.
  if (userFolder.empty()) return ReplaceExtension(executablePath, ".Txt");
  return userFolder + "quorvane.Txt";
}

std::string DefaultUploadFolder(std::string_view executablePath, const ConfigEnvironment& env) {
  if (!env.configPath.empty()) return FolderOf(env.configPath) + "upload" + kFolderEnd;
  const std::string userFolder = DefaultsFolder(executablePath, env);
  return (userFolder.empty() ? FolderOf(executablePath) : userFolder) + "upload" + kFolderEnd;
}

void MakeDefaultFolders(std::string_view executablePath, const ConfigEnvironment& env,
                        std::string_view dataFile, std::string_view uploadFolder) {
  std::error_code ignored;
  if (dataFile == DefaultDataFile(executablePath, env)) {
    if (const std::string folder = FolderOf(dataFile); !folder.empty()) {
      std::filesystem::create_directories(Utf8Path(folder), ignored);
    }
  }
  if (uploadFolder == DefaultUploadFolder(executablePath, env)) {
    std::filesystem::create_directories(Utf8Path(uploadFolder), ignored);
  }
}

std::string FolderOf(std::string_view path) {
  const size_t slash = os::LastSeparator(path);
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace qv
