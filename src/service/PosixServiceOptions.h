#pragma once
// quorvane-service's command line.
//
//   ParseServiceOptions(argc, argv)   --config PATH or --config=PATH: the INI to serve;
//                                     --help, --version: a text to print, exit status 0;
//                                     --service (what "quorvane --service" passes on): nothing;
//                                     anything else: the usage on standard error, status 2
//
// Thread: main thread only (getopt_long keeps its place in globals).
#include <optional>
#include <string>

namespace qv::service {

struct PosixServiceOptions {
  std::optional<std::string> configPath;  // none: the desktop program's usual INI
  // When set, print `text` (to standard error when `toStandardError`) and exit with `exitStatus`
  // instead of serving.
  std::optional<std::string> text;
  int exitStatus = 0;
  bool toStandardError = false;
};

PosixServiceOptions ParseServiceOptions(int argc, char** argv);

}  // namespace qv::service
