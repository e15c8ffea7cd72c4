// qv-inisave: saves a configuration file through the settings dialog's own save, over and over,
// alternating two complete variants, so that a power cut lands in the middle of a save. Each save
// is bracketed by a line on standard output ("save N begin" / "save N end"), so whoever watches
// the output knows whether the cut came during a save.
//
//   qv-inisave FILE [--pause-ms MS]   loop for ever; MS between saves (default 0)
//   qv-inisave FILE --once VARIANT    one save of variant 0 or 1, then exit (reference files)
//
// The first save of the loop writes the variant the file does not hold, so every save changes it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "VariantControls.h"
#include "config/IniFile.h"
#include "config/SettingsFile.h"

namespace {

constexpr const char* kUsage = "usage: qv-inisave FILE [--pause-ms MS | --once 0|1]\n";

void Save(const std::string& path, int variant) {
  qv::AppSettings settings;
  settings.ConfigFilePath = path;
  qv::powercut::SetVariantFields(settings, variant);
  qv::powercut::VariantControls controls(variant);
  qv::SaveSettings(settings, controls);
}

// Variant 1 writes port 7; anything else (no file, variant 0) counts as variant 0.
int VariantHeld(const std::string& path) {
  return qv::IniFile(path).ReadString("Port Configuration", "Porta", "") == "7" ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string path = argv[1];
  const std::string option = argc == 4 ? argv[2] : "";
  const int value = argc == 4 ? std::atoi(argv[3]) : 0;
  if ((argc == 4 && option != "--once" && option != "--pause-ms") ||
      (option == "--once" && value != 0 && value != 1) || value < 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    if (option == "--once") {
      Save(path, value);
      return 0;
    }
    int variant = 1 - VariantHeld(path);
    for (unsigned long n = 1;; ++n, variant = 1 - variant) {
      std::printf("save %lu begin\n", n);
      std::fflush(stdout);
      Save(path, variant);
      std::printf("save %lu end\n", n);
      std::fflush(stdout);
      if (value > 0) std::this_thread::sleep_for(std::chrono::milliseconds(value));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qv-inisave: %s\n", e.what());
    return 1;
  }
}
