// Two ports of ours on one device, as two copies of the program for two INIs would open it:
// the second is refused ("File access denied") and the refusal names the first, so the status
// line says who has the device. Windows refuses the second open itself; Wine lets it through,
// and there the first one's claim on the port is what refuses it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "PortTestSupport.h"
#include "common/ErrorCodes.h"
#include "common/Errors.h"

namespace qv::test {
namespace {

using ::testing::EndsWith;
using ::testing::StartsWith;

class Win32PortHeldTest : public PortFixture {};

TEST_F(Win32PortHeldTest, ASecondOpenIsRefusedWithTheHolderNamed) {
  OpenPort();
  ComPort other(loop, clock);
  other.SetDevicePathResolver([this](uint16_t) { return pty.SlavePath(); });
  try {
    other.SetOpen(true);
    ADD_FAILURE() << "the device was opened twice";
  } catch (const ECommException& e) {
    EXPECT_EQ(e.ErrorCode(), err::kFileAccessDenied);
    EXPECT_THAT(e.Detail(), StartsWith("Porta seriale in uso da port_tests"));
    EXPECT_THAT(e.Detail(), EndsWith("(PID " + std::to_string(GetCurrentProcessId()) + ")"));
  }
  // The note goes with the holder: the device is free again, and opens.
  port.SetOpen(false);
  other.SetOpen(true);
  EXPECT_TRUE(other.Open());
  other.SetOpen(false);
}

}  // namespace
}  // namespace qv::test
