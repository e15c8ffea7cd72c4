#include "common/DayName.h"

namespace qv::os {

std::string AbbreviatedDayName(const std::tm& local) {
  // The locale gives its own encoding: UTF-8 under every locale a desktop sets today.
  char text[64];
  const size_t length = std::strftime(text, sizeof text, "%a", &local);
  return std::string(text, length);
}

}  // namespace qv::os
