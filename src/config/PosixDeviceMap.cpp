#include "config/DeviceMap.h"

namespace qv {

// COM1 is the first serial port Linux names, /dev/ttyS0.
std::string DefaultDevicePath(uint16_t portNumber) {
  if (portNumber == 0) return {};
  return "/dev/ttyS" + std::to_string(portNumber - 1);
}

}  // namespace qv
