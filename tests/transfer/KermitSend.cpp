// Sends every file of a mask through a serial port with the transfer component, as the
// program's upload does, and exits with the finish code (0 when every file went through).
//
// Usage: qv-kermit-send MASK PORT [BAUD]     e.g. qv-kermit-send C:\out\*.* \\.\COM3 115200
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/Clock.h"
#include "common/Errors.h"
#include "common/ErrorCodes.h"
#include "common/StdUiLoop.h"
#include "link/port/ComPort.h"
#include "transfer/TransferProtocol.h"

int main(int argc, char** argv) {
  using namespace qv;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s MASK PORT [BAUD]\n", argv[0]);
    return 2;
  }
  const std::string mask = argv[1];
  const std::string port = argv[2];
  const int baud = argc > 3 ? std::atoi(argv[3]) : 115200;

  StdUiLoop ui;
  ui.BindToCurrentThread();
  TComPort com(ui, SteadyClock::Instance());
  TTransferProtocol proto(ui);
  bool finished = false;
  int code = 1;
  try {
    com.SetDevicePathResolver([&](uint16_t) { return port; });
    com.SetComNumber(1);
    com.SetBaud(baud);
    com.SetOpen(true);
    proto.SetComPort(&com.Engine());
    proto.SetProtocolType(TProtocolType::ptKermit);
    proto.SetUpcaseFileNames(false);
    proto.SetKermitMaxLen(1000);
    proto.SetKermitMaxWindows(4);
    proto.SetBlockCheckMethod(TBlockCheckMethod::bcmCrc16);
    proto.OnProtocolFinish = [&](TTransferProtocol&, int result) {
      finished = true;
      code = result;
    };
    proto.SetFileMask(mask);
    const auto start = std::chrono::steady_clock::now();
    proto.StartSending();
    if (!ui.RunUntil([&] { return finished; }, std::chrono::seconds(120))) {
      std::fprintf(stderr, "the transfer did not finish\n");
      return 3;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::printf("finish code %d (%s) after %lld ms\n", code, ErrorMessage(code).c_str(),
                static_cast<long long>(ms.count()));
  } catch (const ECommException& e) {
    std::fprintf(stderr, "port %s: %s\n", port.c_str(), ErrorMessage(e.ErrorCode()).c_str());
    return 4;
  }
  return code == 0 ? 0 : 1;
}
