#pragma once
// What to tell the user when the port cannot be opened, beyond the error's own text.
//
//   ListSerialDevices(devRoot)                 serial devices present: serial/by-id/*,
//                                              ttyUSB*, ttyACM* under devRoot, sorted
//   OpenFailureHint(code, device, devRoot)     one status line for a missing device (-2: the
//                                              devices that do exist) or a refused one (-5:
//                                              the group and udev rule that grant access);
//                                              nothing for other codes
// Thread: any.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

std::vector<std::string> ListSerialDevices(const std::filesystem::path& devRoot);
std::optional<std::string> OpenFailureHint(int code, std::string_view device,
                                           const std::filesystem::path& devRoot);

}  // namespace qv
