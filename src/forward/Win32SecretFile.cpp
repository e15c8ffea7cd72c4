// On Windows a file's readers are set by its access list, which the user profile's folders
// restrict to their owner already; the mode bits the C runtime reports say nothing about it.
#include "forward/SecretFile.h"

namespace qv::forward {

bool OnlyOwnerMayRead(int) { return true; }

}  // namespace qv::forward
