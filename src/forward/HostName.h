#pragma once
// The name of this PC, as the broker's topics and the records name it.
//
//   HostName()   the host name (POSIX gethostname, Windows the computer name); "pc" when the
//                system gives none
// Thread: any.
#include <string>

namespace qv::forward {

std::string HostName();

}  // namespace qv::forward
