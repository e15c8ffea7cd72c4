#pragma once
// ComPort: the serial port the program talks to the terminal through.
//
//   ComNumber / Baud / DataBits / StopBits / Parity   line settings, written while closed
//   SetOpen(true|false), Open()                       open with the stored settings, close;
//                                                     an open starts with nothing waiting
//   SetHWFlowOptions / SetSWFlowOptions               flow control, applied to the open port
//   ReadChar()                                        next character for the UI consumer
//   CharsWaitingForUi()                               how many wait for the UI consumer
//   ReadRun(out, max, ends)                           ReadChar for up to max characters in one
//                                                     go, ending after the first one in ends
//   SendText(text)                                    all characters queued, or none
//   SendChar / SendBlock                              one character / a block, all or none
//   DiscardInput()                                    drops what waits for the UI consumer;
//                                                     with no engine running, every waiting
//                                                     character, the driver's included
//   OutputQueued()                                    characters queued, not yet sent
//   SetOnTriggerAvail(fn)                             fn(count) on the UI thread when
//                                                     characters wait for the UI consumer
//   Engine()                                          the dispatcher operations for the
//                                                     transfer engine (common/EnginePort.h)
//   SetDevicePathResolver(fn)                         port number -> device path (DeviceMap)
//   SetOnPortLost(fn)                                 fn(code) on the UI thread after the device
//                                                     went away and the port closed itself
//   CharsLostForUi()                                  characters the UI consumer missed because
//                                                     it lagged a whole queue behind a transfer
//   SetDispatchLogging(on) / DispatchLog()            the dispatch log (AddLogEntry), off by
//                                                     default
//   ClockMoved()                                      look at the timer triggers again now, for
//                                                     a clock that moves without real time
//
// Fixed settings: receive and send queues of 4096 characters; with flow control the peer is
// stopped when 3072 characters wait and released at 1024. DTR and RTS are off at open.
//
// Failures raise ECommException, and the operation then has no effect: opening fails with the
// OS error as our code (-2 "File not found" for a missing device, -5 "File access denied" for
// one denied or held by another program); ReadChar or ReadRun with nothing waiting -3007;
// SendText without room (the send queue cannot take the whole block besides what it holds)
// -3006; any use of a closed port -2007. Settings the device cannot take (a speed it has not got, 9
// data bits) fail the open with -1002.
//
// Nothing received before an open is read after it: neither what the driver took in while the
// port was closed or its device away, nor what the previous open's receive queue still held
// (each open has a queue of its own). Read late, such bytes would be answered as if they were
// new, and every answer after them would belong to the record before.
//
// An unplugged device (or the far end of a pseudo-terminal closing) closes the port by itself
// on the UI thread: the port callbacks see closing and closed, then OnPortLost gets the code.
// Port callbacks (Engine().AddPortCallback) may be added while the port is closed; they see
// every later open and close made with SetOpen, not the quiet close of the destructor.
//
// Every received character is seen by every consumer: the UI consumer (ReadChar, counted in
// OnTriggerAvail) and the engine (Engine().ReadChar) each have a read position of their own.
//
// A failure that escapes an engine handler does not stop the dispatcher: it is raised again
// on the UI thread through UiLoop::Post, where the loop's own error handling shows it.
//
// Thread: the owner uses it from the UI thread. Each open port runs one dispatcher thread that
// waits on the device, fills the receive queue, runs the triggers and engine handlers and posts
// OnTriggerAvail to the UiLoop. Characters not read during OnTriggerAvail stay waiting.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/EnginePort.h"

namespace qv {

class UiLoop;
class Clock;

enum HwFlowOption : uint8_t {
  hwfUseDTR = 1 << 0,
  hwfUseRTS = 1 << 1,
  hwfRequireDSR = 1 << 2,
  hwfRequireCTS = 1 << 3,
};
using HwFlowOptions = uint8_t;

enum class SwFlowOption : uint8_t { swfNone, swfBoth };

struct DispatchLogEntry {
  int kind = 0;
  int subKind = 0;
  std::string text;
  int32_t value = 0;
};

inline constexpr size_t kPortQueueSize = 4096;
inline constexpr size_t kFlowStopAt = 3072;
inline constexpr size_t kFlowResumeAt = 1024;

class ComPort {
 public:
  // `ui` receives OnTriggerAvail; `clock` drives the timer triggers.
  ComPort(UiLoop& ui, const Clock& clock);
  ~ComPort();
  ComPort(const ComPort&) = delete;
  ComPort& operator=(const ComPort&) = delete;

  void SetComNumber(uint16_t number);
  uint16_t ComNumber() const;
  void SetBaud(int32_t baud);
  int32_t Baud() const;
  void SetDataBits(uint16_t bits);
  uint16_t DataBits() const;
  void SetStopBits(uint16_t bits);
  uint16_t StopBits() const;
  void SetParity(Parity parity);
  Parity GetParity() const;

  void SetOpen(bool open);
  bool Open() const;

  void SetHWFlowOptions(HwFlowOptions options);
  HwFlowOptions HWFlowOptions() const;
  void SetSWFlowOptions(SwFlowOption option);
  SwFlowOption SWFlowOptions() const;

  uint8_t ReadChar();
  size_t CharsWaitingForUi() const;
  size_t ReadRun(uint8_t* out, size_t max, std::span<const uint8_t> ends);
  void SendText(std::string_view text);
  void SendChar(uint8_t c);
  void SendBlock(const void* data, size_t length);
  void DiscardInput();
  uint32_t OutputQueued() const;

  void SetOnTriggerAvail(std::function<void(uint16_t count)> handler);

  EnginePort& Engine();

  // Port number -> device path. Without one, port n opens /dev/ttyS<n-1>.
  void SetDevicePathResolver(std::function<std::string(uint16_t)> resolver);
  std::string DevicePath() const;

  void SetOnPortLost(std::function<void(int code)> handler);
  uint64_t CharsLostForUi() const;
  void SetDispatchLogging(bool on);
  std::vector<DispatchLogEntry> DispatchLog() const;
  void ClockMoved();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv
