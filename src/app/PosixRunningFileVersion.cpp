#include "app/RunningFileVersion.h"

#include "app/FileVersion.h"

namespace qv::app {

std::string RunningFileVersion() { return FileVersionString("/proc/self/exe"); }

}  // namespace qv::app
