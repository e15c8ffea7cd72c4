#include <gtest/gtest.h>

#include <filesystem>

#include "link/PosixSerialDevices.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

// Every ttyS node exists whether or not a UART is behind it: only those the kernel found
// hardware for are worth naming; adapters are named by their stable by-id links as well.
TEST(PosixSerialDevices, ListsAdaptersAndOnlyTheUartsWithHardware) {
  TempDir dev;
  TempDir sys;
  dev.Write("ttyUSB0", "");
  dev.Write("ttyACM1", "");
  dev.Write("ttyS0", "");
  dev.Write("ttyS1", "");
  dev.Write("ttyS2", "");
  dev.Write("tty0", "");
  std::filesystem::create_directories(sys.Path() / "class/tty/ttyS0");
  std::filesystem::create_directories(sys.Path() / "class/tty/ttyS1");
  sys.Write("class/tty/ttyS0/type", "4\n");  // a 16550A
  sys.Write("class/tty/ttyS1/type", "0\n");  // no UART; ttyS2 has no type at all
  std::filesystem::create_directories(dev.Path() / "serial/by-id");
  dev.Write("serial/by-id/usb-KR418", "");
  EXPECT_EQ(ListSerialDevicesIn(dev.Path(), sys.Path()),
            (std::vector<std::string>{dev.File("serial/by-id/usb-KR418"), dev.File("ttyACM1"),
                                      dev.File("ttyS0"), dev.File("ttyUSB0")}));
  TempDir empty;
  EXPECT_TRUE(ListSerialDevicesIn(empty.Path(), empty.Path()).empty());
}

}  // namespace
}  // namespace qv::test
