#pragma once
// What to tell the user when the port cannot be opened, beyond the error's own text.
//
//   ListSerialDevices(devRoot, sysRoot)        serial devices present: serial/by-id/*,
//                                              ttyUSB*, ttyACM* under devRoot, and the fixed
//                                              UARTs ttyS* that the kernel found hardware for
//                                              (sysRoot/class/tty/ttyS<n>/type is not 0: every
//                                              ttyS node exists, most without a UART); sorted
//   OpenFailureHint(code, device, devRoot, sysRoot)
//                                              one status line for a missing device (-2: the
//                                              devices that do exist), a refused one (-5: the
//                                              group and udev rule that grant access) or one
//                                              that is no serial port (ENOTTY: the device map);
//                                              nothing for other codes
// Thread: any.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

std::vector<std::string> ListSerialDevices(const std::filesystem::path& devRoot,
                                           const std::filesystem::path& sysRoot);
std::optional<std::string> OpenFailureHint(int code, std::string_view device,
                                           const std::filesystem::path& devRoot,
                                           const std::filesystem::path& sysRoot);

}  // namespace qv
