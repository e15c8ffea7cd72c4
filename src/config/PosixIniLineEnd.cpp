#include "config/IniLineEnd.h"

namespace qv {

std::string_view NewIniLineEnd() { return "\n"; }

}  // namespace qv
