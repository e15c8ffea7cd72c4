#pragma once
// The Linux listing behind ListSerialDevices() (SerialDeviceHints.h), with its folders named:
// /dev and /sys for the program, folders of their own in tests.
//
//   ListSerialDevicesIn(devRoot, sysRoot)   serial/by-id/*, ttyUSB* and ttyACM* under devRoot,
//                                           and the ttyS* UARTs that sysRoot shows hardware for
// Thread: any.
#include <filesystem>
#include <string>
#include <vector>

namespace qv {

std::vector<std::string> ListSerialDevicesIn(const std::filesystem::path& devRoot,
                                             const std::filesystem::path& sysRoot);

}  // namespace qv
