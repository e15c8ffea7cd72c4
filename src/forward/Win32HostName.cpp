#include <windows.h>

#include <array>

#include "forward/HostName.h"

namespace qv::forward {

std::string HostName() {
  std::array<char, MAX_COMPUTERNAME_LENGTH + 1> name{};
  DWORD size = static_cast<DWORD>(name.size());
  if (!GetComputerNameA(name.data(), &size) || size == 0) return "pc";
  return std::string(name.data(), size);
}

}  // namespace qv::forward
