// Which device a port number opens, from the INI file's "Device Map" section.
#include <gtest/gtest.h>

#include "config/DeviceMap.h"
#include "support/BuildPlatform.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

TEST(DeviceMapTest, APortOpensItsMappedPathElseTheSerialPortOfItsNumber) {
  struct Case {
    const char* ini;
    uint16_t port;
    const char* path;
  } const cases[] = {
      {"[Device Map]\nCOM1=/dev/serial/by-id/usb-FTDI_KR418-if00-port0\n", 1,
       "/dev/serial/by-id/usb-FTDI_KR418-if00-port0"},
      {"[device map]\ncom2 =  /dev/ttyUSB0  \n", 2, "/dev/ttyUSB0"},
      // Without an entry of its own, the port's own device (nullptr: DefaultDevicePath below).
      {"[Device Map]\nCOM1=/dev/ttyUSB0\n", 2, nullptr},
      {"[Device Map]\nCOM12=/dev/ttyACM0\n", 1, nullptr},
      {"[Device Map]\nCOM3=\n", 3, nullptr},
      {"[Other]\nCOM1=/dev/ttyUSB0\n", 1, nullptr},
      {"", 4, nullptr},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    TempDir dir;
    dir.Write("quorvane.INI", c.ini);
    EXPECT_EQ(DevicePathFor(IniFile(dir.File("quorvane.INI")), c.port),
              c.path != nullptr ? c.path : DefaultDevicePath(c.port));
  }
  // COMn is the nth serial port of Linux, and the port itself on Windows.
  EXPECT_EQ(DefaultDevicePath(1), kWindowsBuild ? "\\\\.\\COM1" : "/dev/ttyS0");
  EXPECT_EQ(DefaultDevicePath(12), kWindowsBuild ? "\\\\.\\COM12" : "/dev/ttyS11");
  EXPECT_EQ(DefaultDevicePath(0), "");
  TempDir dir;
  EXPECT_EQ(DevicePathFor(IniFile(dir.File("missing.INI")), 1), DefaultDevicePath(1));
}

}  // namespace
}  // namespace qv::test
