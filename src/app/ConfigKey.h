#pragma once
// A short, stable name for one configuration file, so that everything a running copy holds for
// its INI (the instance lock, the window call, the portal's restore token) is told apart from
// what a copy for another INI holds.
//
//   ConfigKey(path)   16 hex digits of the 64-bit FNV-1a hash of `path`'s bytes; the caller
//                     passes the INI's full path, in the form its platform compares paths in
//
// The key only has to keep a handful of INIs on one PC apart, not to resist anybody.
// Thread: any.
#include <string>
#include <string_view>

namespace qv::app {

std::string ConfigKey(std::string_view path);

}  // namespace qv::app
