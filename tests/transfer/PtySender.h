#pragma once
// Our Kermit sender on the real serial port, its line a pseudo-terminal cable whose far end
// the test gives to a receiver (a real Kermit program or a scripted one). The base of the
// sender suites: the port and protocol set up as the program sets them, every finish counted
// with its code. Thread: the test's thread, which runs the UI loop.
#include <cstdint>

#include "common/Clock.h"
#include "common/StdUiLoop.h"
#include "link/port/ComPort.h"
#include "support/PtyLink.h"
#include "transfer/TransferProtocol.h"

namespace qv::test {

class PtySender {
 protected:
  explicit PtySender(bool sevenBitLine = false)
      : link_(sevenBitLine), port_(ui_, SteadyClock::Instance()), proto_(ui_) {
    ui_.BindToCurrentThread();
    port_.SetDevicePathResolver([this](uint16_t) { return link_.NearPath(); });
    port_.SetComNumber(1);
    port_.SetBaud(115200);
    port_.SetOpen(true);
    proto_.SetComPort(&port_.Engine());
    proto_.SetProtocolType(ProtocolKind::ptKermit);
    proto_.SetUpcaseFileNames(false);
    proto_.OnProtocolFinish = [this](TransferProtocol&, int code) {
      ++finishes_;
      code_ = code;
    };
  }

  PtyLink link_;
  StdUiLoop ui_;
  ComPort port_;
  TransferProtocol proto_;
  int finishes_ = 0;
  int code_ = 1;
};

}  // namespace qv::test
