#include "config/ConfigPath.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/ErrorCodes.h"
#include "common/Errors.h"

namespace qv {

std::string ExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw AppError(ErrorMessage(OsErrorCode(error.value())));
  return path.string();
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  const size_t nameStart = path.rfind('/') + 1;  // npos + 1 == 0: no folder part
  const size_t dot = path.rfind('.');
  // A dot that starts the name (".quorvane") or sits in a folder name is no extension.
  const size_t stemEnd = (dot != std::string_view::npos && dot > nameStart) ? dot : path.size();
  return std::string(path.substr(0, stemEnd)) + std::string(extension);
}

std::string ConfigPathForExecutable(std::string_view executablePath) {
  return ReplaceExtension(executablePath, ".INI");
}

std::string DefaultDataFile(std::string_view executablePath) {
  return ReplaceExtension(executablePath, ".Txt");
}

std::string FolderOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace qv
