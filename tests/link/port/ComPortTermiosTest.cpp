// The serial port on the termios device: the settings it puts on the line, the ones it
// refuses, its open failures, and a far end that goes away. Linux only: they look at the pty
// itself, or need a far end that can hang up.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include "PortTestSupport.h"
#include "common/EnginePort.h"
#include "support/PtyInput.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;

class ComPortTermiosTest : public PortFixture {};

struct LineCase {
  int32_t baud;
  Parity parity;
  uint16_t dataBits;
  uint16_t stopBits;
  speed_t speed;
  tcflag_t cflag;  // the expected CSTOPB, PARODD and CMSPAR bits
};

TEST_F(ComPortTermiosTest, OpenPutsTheLineSettingsOnTheDevice) {
  const LineCase cases[] = {
      {9600, Parity::pNone, 8, 1, B9600, 0},
      {19200, Parity::pEven, 7, 1, B19200, 0},
      {115200, Parity::pOdd, 8, 2, B115200, PARODD | CSTOPB},
      {2400, Parity::pMark, 7, 1, B2400, PARODD | CMSPAR},
      {4800, Parity::pSpace, 5, 2, B4800, CMSPAR | CSTOPB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baud);
    port.SetBaud(c.baud);
    port.SetParity(c.parity);
    port.SetDataBits(c.dataBits);
    port.SetStopBits(c.stopBits);
    OpenPort();

    // On a pseudo-terminal the master reads the slave's settings. The pty driver itself
    // forces 8 data bits without parity, so the bits that tell the parities apart and the
    // stop bits are what is left to check there.
    termios tio{};
    ASSERT_EQ(::tcgetattr(pty.Master(), &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), c.speed);
    EXPECT_EQ(tio.c_cflag & (CSTOPB | PARODD | CMSPAR), c.cflag);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw mode";
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);

    const LineSettings inForce = port.Engine().GetLineSettings();
    EXPECT_EQ(inForce.baud, c.baud);
    EXPECT_EQ(inForce.parity, c.parity);
    EXPECT_EQ(inForce.dataBits, c.dataBits);
    EXPECT_EQ(inForce.stopBits, c.stopBits);
    EXPECT_EQ(port.Baud(), c.baud);
    port.SetOpen(false);
  }
}

TEST_F(ComPortTermiosTest, SettingsTheDeviceCannotTakeFailTheOpen) {
  struct Case {
    const char* what;
    int32_t baud;
    uint16_t dataBits;
    uint16_t stopBits;
  } const cases[] = {
      {"a speed termios has not got", 12345, 8, 1},
      {"no speed at all", 0, 8, 1},
      {"nine data bits", 9600, 9, 1},
      {"three stop bits", 9600, 8, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    port.SetBaud(c.baud);
    port.SetDataBits(c.dataBits);
    port.SetStopBits(c.stopBits);
    EXPECT_EQ(RaisedCode([&] { OpenPort(); }), err::kBadArgument);
    EXPECT_FALSE(port.Open());
  }
  // A failed open leaves the device free.
  port.SetBaud(9600);
  port.SetDataBits(8);
  port.SetStopBits(1);
  EXPECT_EQ(RaisedCode([&] { OpenPort(); }), 0);
}

TEST_F(ComPortTermiosTest, OpenFailuresCarryTheOsErrorAsOurCode) {
  port.SetDevicePathResolver([](uint16_t) { return std::string("/dev/quorvane-no-such-tty"); });
  const int missing = RaisedCode([&] { OpenPort(); });
  EXPECT_EQ(missing, err::kFileNotFound);
  EXPECT_EQ(ErrorMessage(missing), "File not found");
  EXPECT_FALSE(port.Open());

  // Held by another port of ours, and by another program that locks the device.
  port.SetDevicePathResolver([this](uint16_t) { return pty.SlavePath(); });
  ComPort other(loop, clock);
  other.SetDevicePathResolver([this](uint16_t) { return pty.SlavePath(); });
  other.SetOpen(true);
  EXPECT_EQ(RaisedCode([&] { OpenPort(); }), err::kFileAccessDenied);
  other.SetOpen(false);

  const int held = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const int denied = RaisedCode([&] { OpenPort(); });
  EXPECT_EQ(denied, err::kFileAccessDenied);
  EXPECT_EQ(ErrorMessage(denied), "File access denied");
  ::close(held);

  EXPECT_EQ(RaisedCode([&] { OpenPort(); }), 0);
}

TEST_F(ComPortTermiosTest, FlowControlIsAppliedToTheOpenPortAtOnce) {
  OpenPort();
  auto flags = [&] {
    termios tio{};
    EXPECT_EQ(::tcgetattr(pty.Master(), &tio), 0);
    return std::pair{tio.c_cflag & CRTSCTS, tio.c_iflag & (IXON | IXOFF)};
  };
  port.SetHWFlowOptions(hwfUseDTR | hwfUseRTS | hwfRequireDSR | hwfRequireCTS);
  EXPECT_EQ(flags(), (std::pair<tcflag_t, tcflag_t>{CRTSCTS, 0}));
  port.SetSWFlowOptions(SwFlowOption::swfBoth);
  EXPECT_EQ(flags(), (std::pair<tcflag_t, tcflag_t>{CRTSCTS, IXON | IXOFF}));
  port.SetHWFlowOptions(0);
  port.SetSWFlowOptions(SwFlowOption::swfNone);
  EXPECT_EQ(flags(), (std::pair<tcflag_t, tcflag_t>{0, 0}));

  // Options set while closed take effect at the next open.
  port.SetOpen(false);
  port.SetSWFlowOptions(SwFlowOption::swfBoth);
  OpenPort();
  EXPECT_EQ(flags(), (std::pair<tcflag_t, tcflag_t>{0, IXON | IXOFF}));
}

TEST_F(ComPortTermiosTest, AFarEndThatGoesAwayClosesThePortAndItCanBeOpenedAgain) {
  OpenPort();
  std::vector<int> events;
  port.Engine().AddPortCallback([&](int event) { events.push_back(event); });
  int lostCode = 0;
  port.SetOnPortLost([&](int code) { lostCode = code; });
  port.SetOnTriggerAvail([&](uint16_t) { ReadAllForUi(); });

  pty.Write("last words");
  ASSERT_TRUE(WaitFor([&] { return uiReceived == "last words"; }));
  pty.CloseMaster();
  ASSERT_TRUE(WaitFor([&] { return lostCode != 0; }));
  EXPECT_LT(lostCode, 0);
  EXPECT_FALSE(port.Open());
  EXPECT_THAT(events, ElementsAre(kPortClosing, kPortClosed));
  EXPECT_EQ(RaisedCode([&] { port.SendText("x"); }), err::kNotOpen);

  // "Connetti" again, on a device that is there.
  PtyPair replacement;
  port.SetDevicePathResolver([&](uint16_t) { return replacement.SlavePath(); });
  OpenPort();
  replacement.Write("again");
  ASSERT_TRUE(WaitFor([&] { return uiReceived == "last wordsagain"; }));
  port.SendText("ok");
  EXPECT_EQ(replacement.ReadExactly(2, 5000), "ok");
}

// What the terminal sent while the port was closed (a "Disconnetti", a device still settling
// after a replug) waits in the device; read after the open it would be answered as new.
TEST_F(ComPortTermiosTest, InputTheDeviceHeldBeforeTheOpenIsNeverRead) {
  port.SetOnTriggerAvail([&](uint16_t) { ReadAllForUi(); });
  for (const bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "reopen" : "first open");
    uiReceived.clear();
    if (reopen) port.SetOpen(false);
    pty.Write("sent while closed");
    ASSERT_TRUE(AwaitInputHeld(pty.SlavePath(), kWait));
    OpenPort();
    EXPECT_EQ(port.CharsWaitingForUi(), 0u);
    pty.Write("new");
    ASSERT_TRUE(WaitFor([&] { return uiReceived.size() >= 3; }));
    RunBriefly();
    EXPECT_EQ(uiReceived, "new");
  }
}

}  // namespace
}  // namespace qv::test
