#pragma once
// What to tell the user when the port cannot be opened, beyond the error's own text. The hint is
// composed once here; each platform supplies the devices it can list and its words for them.
//
//   OpenFailureHint(code, device, list)
//                                   one status line for a missing device (-2: the devices that
//                                   `list` finds), a refused one (-5: what to do about it) or,
//                                   where the platform can tell, one that is no serial port (the
//                                   device map); nothing for other codes
//
// Per platform (PosixSerialDevices.cpp, Win32SerialDevices.cpp):
//   ListSerialDevices()             the serial devices present, sorted. Linux: serial/by-id/*,
//                                   ttyUSB* and ttyACM* in /dev, and the fixed UARTs ttyS* that
//                                   the kernel found hardware for (/sys/class/tty/ttyS<n>/type is
//                                   not 0: every ttyS node exists, most without a UART).
//                                   Windows: the ports of the SERIALCOMM device map, which every
//                                   serial driver fills in
//   PlatformSerialDeviceWords()     the platform's words for them
// Thread: any.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct SerialDeviceWords {
  std::string_view noneFound;  // after the device's name, when nothing is listed
  std::string_view present;    // after the device's name, before the list
  std::string_view refused;    // after the device's name, for a refused open
  int notSerialCode;           // the code of a device that is no serial port; 0: none
  std::string_view notSerial;  // after the device's name, for that code
};

using SerialDeviceList = std::function<std::vector<std::string>()>;

std::vector<std::string> ListSerialDevices();
SerialDeviceWords PlatformSerialDeviceWords();
std::optional<std::string> OpenFailureHint(int code, std::string_view device,
                                           const SerialDeviceList& list = ListSerialDevices);

}  // namespace qv
