// The display checks on Windows: a Windows session always has its desktop, and Qt's Windows
// platform needs no variable to find it.
#include "app/StartChecks.h"

namespace qv::app {

std::optional<std::string> DisplayProblem(
    const std::function<std::optional<std::string>(const char* name)>& /*variable*/) {
  return std::nullopt;
}

std::optional<std::string> UnreachableX11Display(
    const std::function<std::optional<std::string>(const char* name)>& /*variable*/) {
  return std::nullopt;
}

}  // namespace qv::app
