#include "config/DeviceMap.h"

namespace qv {

// The device namespace form opens every COM port, COM10 and above included.
std::string DefaultDevicePath(uint16_t portNumber) {
  if (portNumber == 0) return {};
  return "\\\\.\\COM" + std::to_string(portNumber);
}

}  // namespace qv
