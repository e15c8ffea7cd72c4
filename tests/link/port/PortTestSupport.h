#pragma once
// Shared pieces of the port suites: a port on a fresh pseudo-terminal with a UI loop, an
// engine handler that records its calls, and a check for raised codes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/Errors.h"
#include "common/StdUiLoop.h"
#include "link/port/ComPort.h"
#include "support/PtyPair.h"

namespace qv::test {

// Runs `fn` and returns the code of the ECommException it raised, or 0 when it raised none.
inline int RaisedCode(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ECommException& e) {
    return e.ErrorCode();
  }
  return 0;
}

// What the recording engine handler saw. Engine handlers are plain functions, so the record
// is one per process; each test starts it afresh.
struct EngineCall {
  uint32_t message;
  uint32_t param;
  uint32_t argument;
  uint64_t order;
};

struct EngineRecord {
  std::mutex mutex;
  std::vector<EngineCall> calls;
  std::string received;
  uint64_t nextOrder = 0;

  void Reset();
  std::vector<EngineCall> Calls(uint32_t message);
  std::string Received();
};

EngineRecord& TheEngineRecord();

// Records every call; on data available it reads every waiting character through the port it
// finds by the dispatcher handle in the argument, as the transfer engine does.
void RecordingEngineHandler(uint32_t message, uint32_t param, uint32_t argument);

class PortFixture : public ::testing::Test {
 protected:
  static constexpr auto kWait = std::chrono::seconds(5);

  PortFixture();
  void OpenPort() { port.SetOpen(true); }
  bool WaitFor(const std::function<bool()>& condition) { return loop.RunUntil(condition, kWait); }
  // Lets the UI loop run for a short while, for checks that something does NOT happen.
  void RunBriefly() {
    loop.RunUntil([] { return false; }, std::chrono::milliseconds(60));
  }
  // Feeds all of `bytes` from the far end as fast as the pty takes them, running the UI loop
  // meanwhile, until they are written and `condition` holds; never blocks on a full pty.
  bool FeedUntil(const std::string& bytes, const std::function<bool()>& condition) {
    size_t written = 0;
    return WaitFor([&] {
      written += pty.WriteSome(std::string_view(bytes).substr(written));
      return written == bytes.size() && condition();
    });
  }
  // Reads what the UI consumer has, as the line protocol does in OnTriggerAvail.
  void ReadAllForUi() {
    while (port.CharsWaitingForUi() > 0) uiReceived.push_back(static_cast<char>(port.ReadChar()));
  }
  uint64_t NextOrder();

  StdUiLoop loop;
  ManualClock clock;
  PtyPair pty;
  ComPort port{loop, clock};
  std::string uiReceived;
  std::vector<uint64_t> uiNoticeOrder;
};

}  // namespace qv::test
