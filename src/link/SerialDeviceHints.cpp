#include "link/SerialDeviceHints.h"

#include "common/Cp1252.h"
#include "common/ErrorCodes.h"

namespace qv {

std::optional<std::string> OpenFailureHint(int code, std::string_view device,
                                           const SerialDeviceList& list) {
  const SerialDeviceWords words = PlatformSerialDeviceWords();
  const std::string name = " " + Utf8ToCp1252(device);
  if (code == err::kFileNotFound) {
    const auto devices = list();
    if (devices.empty()) return name + std::string(words.noneFound);
    std::string list;
    for (const auto& d : devices) list += (list.empty() ? "" : ", ") + d;
    return name + std::string(words.present) + list;
  }
  if (code == err::kFileAccessDenied) return name + std::string(words.refused);
  if (words.notSerialCode != 0 && code == words.notSerialCode) {
    return name + std::string(words.notSerial);
  }
  return std::nullopt;
}

}  // namespace qv
