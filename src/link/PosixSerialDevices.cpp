// The serial devices Linux shows in /dev, and the words for what the user can do about them.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/ErrorCodes.h"
#include "link/PosixSerialDevices.h"
#include "link/SerialDeviceHints.h"

namespace qv {
namespace {

// Entries of `folder` whose names start with `prefix`, as full paths.
void AddMatching(const std::filesystem::path& folder, std::string_view prefix,
                 std::vector<std::string>& out) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename().string().starts_with(prefix)) out.push_back(it->path().string());
  }
}

// The ttyS<n> nodes behind which the kernel found a UART: its sysfs "type" is the UART model, 0
// when there is none.
void AddFixedUarts(const std::filesystem::path& devRoot, const std::filesystem::path& sysRoot,
                   std::vector<std::string>& out) {
  std::vector<std::string> nodes;
  AddMatching(devRoot, "ttyS", nodes);
  for (const std::string& node : nodes) {
    std::ifstream type(sysRoot / "class" / "tty" / std::filesystem::path(node).filename() / "type");
    int model = 0;
    if (type >> model && model != 0) out.push_back(node);
  }
}

}  // namespace

std::vector<std::string> ListSerialDevicesIn(const std::filesystem::path& devRoot,
                                             const std::filesystem::path& sysRoot) {
  std::vector<std::string> found;
  AddMatching(devRoot / "serial" / "by-id", "", found);
  AddMatching(devRoot, "ttyUSB", found);
  AddMatching(devRoot, "ttyACM", found);
  AddFixedUarts(devRoot, sysRoot, found);
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> ListSerialDevices() { return ListSerialDevicesIn("/dev", "/sys"); }

SerialDeviceWords PlatformSerialDeviceWords() {
  return {
      .noneFound = " non esiste e non c'\xE8 nessun dispositivo seriale",
      .present = " non esiste; dispositivi seriali presenti: ",
      .refused =
          " \xE8 in uso da un altro programma oppure non accessibile all'utente: aggiungere "
          "l'utente al gruppo dialout (vale dal prossimo accesso) o installare la regola "
          "udev fornita con il programma",
      .notSerialCode = OsErrorCode(ENOTTY),
      .notSerial =
          " non \xE8 una porta seriale: correggere la porta o la sua voce in [Device Map] "
          "nel file di configurazione",
  };
}

}  // namespace qv
