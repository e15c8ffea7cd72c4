#pragma once
// Where the configuration file and the default data paths live, derived from the executable.
//
//   ExecutablePath()                 the running program's full path (/proc/self/exe)
//   ReplaceExtension(path, ext)      `path` with the extension of its last component replaced
//                                    by `ext` (appended when it has none)
//   ConfigPathForExecutable(exe)     ReplaceExtension(exe, ".INI")
//   DefaultDataFile(exe)             ReplaceExtension(exe, ".Txt")
//   FolderOf(path)                   the folder part of `path`, up to and including its last "/"
//                                    (empty when there is none)
// Paths are the OS's bytes. Thread: any.
#include <string>
#include <string_view>

namespace qv {

std::string ExecutablePath();
std::string ReplaceExtension(std::string_view path, std::string_view extension);
std::string ConfigPathForExecutable(std::string_view executablePath);
std::string DefaultDataFile(std::string_view executablePath);
std::string FolderOf(std::string_view path);

}  // namespace qv
