#include "config/DeviceMap.h"

namespace qv {

std::string DevicePathFor(const IniFile& ini, uint16_t portNumber) {
  std::string path = ini.ReadString(kDeviceMapSection, "COM" + std::to_string(portNumber), "");
  return path.empty() ? DefaultDevicePath(portNumber) : path;
}

std::function<std::string(uint16_t)> DevicePathResolver(std::string iniPath) {
  return [iniPath = std::move(iniPath)](uint16_t portNumber) {
    return DevicePathFor(IniFile(iniPath), portNumber);
  };
}

}  // namespace qv
