#include <unistd.h>

#include <array>

#include "forward/HostName.h"

namespace qv::forward {

std::string HostName() {
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') return "pc";
  return name.data();
}

}  // namespace qv::forward
