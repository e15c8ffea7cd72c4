#include "link/SerialDeviceHints.h"

#include <algorithm>
#include <system_error>

#include "common/ErrorCodes.h"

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

}  // namespace

std::vector<std::string> ListSerialDevices(const std::filesystem::path& devRoot) {
  std::vector<std::string> found;
  AddMatching(devRoot / "serial" / "by-id", "", found);
  AddMatching(devRoot, "ttyUSB", found);
  AddMatching(devRoot, "ttyACM", found);
  std::sort(found.begin(), found.end());
  return found;
}

std::optional<std::string> OpenFailureHint(int code, std::string_view device,
                                           const std::filesystem::path& devRoot) {
  const std::string name(device);
  if (code == err::kFileNotFound) {
    const auto devices = ListSerialDevices(devRoot);
    if (devices.empty()) return " " + name + " non esiste e non c'\xE8 nessun dispositivo seriale";
    std::string list;
    for (const auto& d : devices) list += (list.empty() ? "" : ", ") + d;
    return " " + name + " non esiste; dispositivi seriali presenti: " + list;
  }
  if (code == err::kFileAccessDenied) {
    return " " + name +
           " \xE8 in uso da un altro programma oppure non accessibile all'utente: aggiungere "
           "l'utente al gruppo dialout (vale dal prossimo accesso) o installare la regola udev "
           "fornita con il programma";
  }
  return std::nullopt;
}

}  // namespace qv
