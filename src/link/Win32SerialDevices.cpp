// The serial ports Windows lists (the SERIALCOMM device map, which every serial driver fills in),
// and the words for a port that is missing or held by another program.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "link/SerialDeviceHints.h"

namespace qv {

std::vector<std::string> ListSerialDevices() {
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

// A COM port has no "not a serial port" case: only serial drivers make them.
SerialDeviceWords PlatformSerialDeviceWords() {
  return {
      .noneFound = " non esiste e non c'\xE8 nessuna porta seriale",
      .present = " non esiste; porte seriali presenti: ",
      .refused = " \xE8 in uso da un altro programma: chiuderlo e riprovare",
      .notSerialCode = 0,
      .notSerial = {},
  };
}

}  // namespace qv
