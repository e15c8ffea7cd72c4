// The open-failure hints on Windows: the serial ports the system lists (the SERIALCOMM device
// map, which every serial driver fills in) and, for a refused port, the program that holds it.
// There are no device folders or groups to name here, so `devRoot` has no meaning.
#include "link/SerialDeviceHints.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>

#include "common/Cp1252.h"
#include "common/ErrorCodes.h"

namespace qv {

// The folders are Linux's; Windows lists its ports in the registry.
std::vector<std::string> ListSerialDevices(const std::filesystem::path&,
                                           const std::filesystem::path&) {
  std::vector<std::string> found;
  HKEY map = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &map) !=
      ERROR_SUCCESS) {
    return found;
  }
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameLength = sizeof name;
    char port[64];
    DWORD portLength = sizeof port;
    DWORD type = 0;
    const LONG result = RegEnumValueA(map, i, name, &nameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(port), &portLength);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ || portLength == 0) continue;
    found.emplace_back(port, strnlen(port, portLength));
  }
  RegCloseKey(map);
  std::sort(found.begin(), found.end());
  return found;
}

std::optional<std::string> OpenFailureHint(int code, std::string_view device,
                                           const std::filesystem::path& devRoot,
                                           const std::filesystem::path& sysRoot) {
  const std::string name = Utf8ToCp1252(device);
  if (code == err::kFileNotFound) {
    const auto ports = ListSerialDevices(devRoot, sysRoot);
    if (ports.empty()) return " " + name + " non esiste e non c'\xE8 nessuna porta seriale";
    std::string list;
    for (const auto& p : ports) list += (list.empty() ? "" : ", ") + p;
    return " " + name + " non esiste; porte seriali presenti: " + list;
  }
  if (code == err::kFileAccessDenied) {
    return " " + name + " \xE8 in uso da un altro programma: chiuderlo e riprovare";
  }
  return std::nullopt;
}

}  // namespace qv
