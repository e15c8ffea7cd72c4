#include "service/PosixServiceOptions.h"

#include <getopt.h>

#include "common/BuildInfo.h"

namespace qv::service {

namespace {

constexpr const char* kUsage = "Usage: quorvane-service [--config PATH] [--help] [--version]\n";

constexpr const char* kHelp =
    "Serves the KR418 terminal's line with no window: records are stored in the data\n"
    "file and answered, an end of transmission starts the upload, an unplugged device is\n"
    "reopened when it returns. Status lines go to standard error. SIGTERM, SIGINT or\n"
    "SIGHUP stop it cleanly.\n"
    "--config PATH  the INI to serve (default: the one the desktop program reads)\n"
    "Without StateDirectory= the data file and upload folder default as for the desktop\n"
    "program; under systemd they default to the unit's state folder.\n"
    "Exit status: 0 stopped on request, 1 no usable INI or the INI already served,\n"
    "2 a keyboard mode (there is no desktop to type into).\n";

enum Option : int { kConfig = 'c', kHelpOption = 'h', kVersion = 'v', kService = 's' };

}  // namespace

PosixServiceOptions ParseServiceOptions(int argc, char** argv) {
  static const option kLong[] = {
      {"config", required_argument, nullptr, kConfig},
      {"help", no_argument, nullptr, kHelpOption},
      {"version", no_argument, nullptr, kVersion},
      {"service", no_argument, nullptr, kService},
      {nullptr, 0, nullptr, 0},
  };
  PosixServiceOptions options;
  opterr = 0;  // the usage below says what is wrong
  optind = 1;
  int option = 0;
  while ((option = getopt_long(argc, argv, ":hv", kLong, nullptr)) != -1) {
    switch (option) {
      case kConfig:
        options.configPath = optarg;
        break;
      case kHelpOption:
        options.text = std::string(kUsage) + kHelp;
        return options;
      case kVersion:
        options.text = std::string("quorvane-service ") + build::kFileVersion + "\n";
        return options;
      case kService:
        break;
      default:
        options.text = std::string("quorvane-service: ") +
                       (option == ':' ? "option needs a value: " : "unknown option: ") +
                       argv[optind - 1] + "\n" + kUsage;
        options.exitStatus = 2;
        options.toStandardError = true;
        return options;
    }
  }
  if (optind < argc) {
    options.text =
        std::string("quorvane-service: unexpected argument: ") + argv[optind] + "\n" + kUsage;
    options.exitStatus = 2;
    options.toStandardError = true;
  }
  return options;
}

}  // namespace qv::service
