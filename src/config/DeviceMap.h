#pragma once
// Which device a port number opens.
//
//   DevicePathFor(ini, n)     the path under key COM<n> of the section "Device Map" (for
//                             example COM1=/dev/serial/by-id/usb-...), else DefaultDevicePath(n)
//   DefaultDevicePath(n)      the platform's own device of port n: /dev/ttyS<n-1> on Linux,
//                             \\.\COM<n> on Windows; empty for port 0 (none set). One file
//                             per platform (PosixDeviceMap.cpp, Win32DeviceMap.cpp)
//   DevicePathResolver(path)  a resolver for ComPort::SetDevicePathResolver that reads the
//                             INI file at `path` on every open, so an edited map takes effect
//                             at the next connection
//
// The section is ours alone: the settings never read or write it, and the INI writer keeps it.
#include <cstdint>
#include <functional>
#include <string>

#include "config/IniFile.h"

namespace qv {

inline constexpr const char* kDeviceMapSection = "Device Map";

std::string DevicePathFor(const IniFile& ini, uint16_t portNumber);
std::string DefaultDevicePath(uint16_t portNumber);
std::function<std::string(uint16_t)> DevicePathResolver(std::string iniPath);

}  // namespace qv
