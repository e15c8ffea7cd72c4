#pragma once
// The file version a program carries, for the About box.
//
//   FileVersionString(modulePath)  the version built into the file at modulePath, as four
//                                  decimal numbers joined by "." ("1.6.0.0"), or "" when the
//                                  file has none or cannot be read
//
// Every program linking this file carries the build's version (CMake's project(VERSION)) as
// the marker text "QVFILEVERSION=" followed by the version, so the version read is the file's
// own, not the one of whoever asks. Each part is 0..65535, written without leading zeros;
// a marker with a part out of range, or not of four parts, counts as no version.
// Thread: any; reads the file, keeps no state.
#include <string>

namespace qv {

std::string FileVersionString(const std::string& modulePath);

}  // namespace qv
