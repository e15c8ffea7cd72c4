#pragma once
// Status lines copied to standard error, so that a machine left to run by itself keeps them in
// its journal (the window's pane is emptied at every connection).
//
//   MirrorStatusLine(line)   writes line and a newline to standard error when that cannot
//                            block; else drops it (a pipe that nobody reads would otherwise
//                            stop the program once full)
//
// Thread: UI thread (the only writer of status lines).
#include <string_view>

namespace qv::app {

void MirrorStatusLine(std::string_view line);

}  // namespace qv::app
