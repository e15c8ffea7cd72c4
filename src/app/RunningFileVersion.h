#pragma once
// The file version of the running program, for the About box.
//
//   RunningFileVersion()   "1.6.0.0": on Linux the version marker of the running image
//                          (/proc/self/exe, even after an upgrade replaced the file on disk), on
//                          Windows the FileVersion of the executable's version resource, which
//                          Explorer shows too; "" when there is none
//
// Thread: any; keeps no state.
#include <string>

namespace qv::app {

std::string RunningFileVersion();

}  // namespace qv::app
