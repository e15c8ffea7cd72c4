// The open-failure hints on Windows speak of COM ports and the program holding one, never of
// Linux device folders or groups.
#include <gtest/gtest.h>

#include "common/ErrorCodes.h"
#include "link/SerialDeviceHints.h"

namespace qv {
namespace {

TEST(Win32SerialDevices, HintsNameThePortsAndTheHolder) {
  const std::string missing = OpenFailureHint(err::kFileNotFound, "\\\\.\\COM9").value();
  EXPECT_EQ(missing.rfind(" \\\\.\\COM9 non esiste", 0), 0u) << missing;
  for (const std::string& port : ListSerialDevices()) {
    EXPECT_EQ(port.rfind("COM", 0), 0u) << port;
    EXPECT_NE(missing.find(port), std::string::npos) << missing;
  }
  EXPECT_EQ(OpenFailureHint(err::kFileAccessDenied, "\\\\.\\COM1"),
            " \\\\.\\COM1 \xE8 in uso da un altro programma: chiuderlo e riprovare");
  EXPECT_EQ(OpenFailureHint(err::kBadArgument, "\\\\.\\COM1"), std::nullopt);
}

}  // namespace
}  // namespace qv
