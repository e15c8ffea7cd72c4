#pragma once
// Where the configuration file and the default data paths live, derived from the executable.
//
//   ExecutablePath()                 the running program's full path (/proc/self/exe)
//   ReplaceExtension(path, ext)      `path` with the extension of its last component replaced
//                                    by `ext` (appended when it has none)
//   ConfigPathForExecutable(exe)     ReplaceExtension(exe, ".INI"): the file beside the program
//   ChooseConfigPath(exe, env)       the file every load reads and every save writes: the one
//                                    named with "--config" (env.configPath) when there is one;
//                                    else beside the program when its folder is writable and not
//                                    under a system prefix (/usr, /opt on POSIX), else the
//                                    per-user one
//   NamedConfigPath(given, exe, env) the full path of the INI named with "--config" (relative
//                                    to the current folder, with "." and ".." resolved); empty
//                                    when that is the usual one, so that a copy started with it
//                                    is the same copy as one started without
//   SystemConfigEnvironment(ini)     the real environment variables and access(2) check, with
//                                    `ini` as the configuration named on the command line
//   DefaultDataFile(exe, env)        the data file when the INI names none: beside a named INI,
//                                    ReplaceExtension(ini, ".Txt"); else ReplaceExtension(exe,
//                                    ".Txt") beside a writable program, else quorvane.Txt in the
//                                    per-user data folder
//   DefaultUploadFolder(exe, env)    the upload folder when the INI names none: "upload/" beside
//                                    a named INI, or beside a writable program, else in the
//                                    per-user data folder. Never the program's own folder, which
//                                    holds the program and its INI: the terminal must not
//                                    receive those
//   UserDataFolder(env)              $XDG_DATA_HOME/quorvane/ or ~/.local/share/quorvane/;
//                                    empty without an absolute XDG_DATA_HOME or HOME. On
//                                    Windows %APPDATA%\Quorvane\, which also takes the INI
//   MakeDefaultFolders(paths)        creates the folders of the defaults in use (on first use
//                                    they do not exist yet); quietly leaves what it cannot make
//                                    to the write that follows, which reports it
//   FolderOf(path)                   the folder part of `path`, up to and including its last "/"
//                                    (empty when there is none)
// Paths are UTF-8 text on every platform (the OS's bytes on POSIX). Thread: any.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// What the choice of the configuration file depends on; tests put their own in its place.
struct ConfigEnvironment {
  // The value of an environment variable, nullopt when it is not set.
  std::function<std::optional<std::string>(const char* name)> variable;
  // Whether this process may create files in `folder`.
  std::function<bool(const std::string& folder)> writable;
  // The configuration file named on the command line (a full path); empty: the usual one. A
  // second device on the same PC runs a second copy with an INI of its own, and that INI's
  // defaults live beside it.
  std::string configPath{};
};

std::string ExecutablePath();
std::string ReplaceExtension(std::string_view path, std::string_view extension);
std::string ConfigPathForExecutable(std::string_view executablePath);
std::string ChooseConfigPath(std::string_view executablePath, const ConfigEnvironment& env);
std::string NamedConfigPath(std::string_view given, std::string_view executablePath,
                            const ConfigEnvironment& env);
ConfigEnvironment SystemConfigEnvironment(std::string configPath = {});
std::string DefaultDataFile(std::string_view executablePath, const ConfigEnvironment& env);
std::string DefaultUploadFolder(std::string_view executablePath, const ConfigEnvironment& env);
std::string UserDataFolder(const ConfigEnvironment& env);
void MakeDefaultFolders(std::string_view executablePath, const ConfigEnvironment& env,
                        std::string_view dataFile, std::string_view uploadFolder);
std::string FolderOf(std::string_view path);

}  // namespace qv
