// qv-kermit-send: sends every file of a folder over a serial line with our own transfer
// component, configured as the program configures it apart from packet length, window slots
// and block check, so that larger packets and sliding windows can be measured without a
// change to the program's own settings. bench/e2e/upload_efficiency.py runs it through
// qv-linesim against a C-Kermit receiver; scripts/windows-test.sh sends through Wine's COM3
// with it to gkermit.
//
//   qv-kermit-send --line PATH --baud N --folder DIR [--max-len N] [--windows N] [--check 1|2|3]
//
// Prints "finish code N" and exits 0 when the transfer finished with code 0.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "common/StdUiLoop.h"
#include "link/FileUpload.h"
#include "link/port/ComPort.h"
#include "transfer/TransferProtocol.h"

namespace {

using namespace std::chrono_literals;

struct Options {
  std::string line;
  int baud = 0;
  std::string folder;
  uint32_t maxLen = 80;
  uint32_t windows = 1;
  qv::BlockCheckKind check = qv::BlockCheckKind::bcmChecksum;
};

[[noreturn]] void Usage(const std::string& problem) {
  std::cerr << "qv-kermit-send: " << problem
            << "\nusage: qv-kermit-send --line PATH --baud N --folder DIR [--max-len N] "
               "[--windows N] [--check 1|2|3]\n";
  std::exit(2);
}

long Number(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value < 0) Usage(std::string("not a number: ") + text);
  return value;
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc) Usage(option + " needs a value");
    const char* value = argv[i + 1];
    if (option == "--line") {
      o.line = value;
    } else if (option == "--baud") {
      o.baud = static_cast<int>(Number(value));
    } else if (option == "--folder") {
      o.folder = value;
    } else if (option == "--max-len") {
      o.maxLen = static_cast<uint32_t>(Number(value));
    } else if (option == "--windows") {
      o.windows = static_cast<uint32_t>(Number(value));
    } else if (option == "--check") {
      const std::string check = value;
      if (check == "1") {
        o.check = qv::BlockCheckKind::bcmChecksum;
      } else if (check == "2") {
        o.check = qv::BlockCheckKind::bcmChecksum2;
      } else if (check == "3") {
        o.check = qv::BlockCheckKind::bcmCrcK;
      } else {
        Usage("--check takes 1, 2 or 3");
      }
    } else {
      Usage("unknown option " + option);
    }
  }
  if (o.line.empty() || o.baud == 0 || o.folder.empty()) Usage("--line, --baud and --folder");
  return o;
}

int Send(const Options& o) {
  qv::StdUiLoop ui;
  ui.BindToCurrentThread();
  qv::ComPort port(ui, qv::SteadyClock::Instance());
  port.SetDevicePathResolver([&](uint16_t) { return o.line; });
  port.SetComNumber(1);
  port.SetBaud(o.baud);
  port.SetOpen(true);

  qv::TransferProtocol protocol(ui);
  qv::ConfigureTransfer(protocol, port);
  protocol.SetKermitMaxLen(o.maxLen);
  protocol.SetKermitMaxWindows(o.windows);
  protocol.SetBlockCheckMethod(o.check);
  protocol.SetFileMask(o.folder + "/*.*");
  bool finished = false;
  int code = 0;
  protocol.OnProtocolFinish = [&](qv::TransferProtocol&, int errorCode) {
    finished = true;
    code = errorCode;
  };
  protocol.StartSending();
  if (!ui.RunUntil([&] { return finished; }, 30min)) {
    std::cerr << "qv-kermit-send: the transfer did not finish\n";
    return 1;
  }
  std::cout << "finish code " << code << std::endl;
  return code == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  try {
    return Send(options);
  } catch (const std::exception& e) {  // a port that would not open, a folder not there
    std::cerr << "qv-kermit-send: " << e.what() << "\n";
    return 1;
  }
}
