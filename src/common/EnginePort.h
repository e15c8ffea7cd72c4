#pragma once
// The port and dispatcher operations the transfer engine relies on, and nothing more.
// The serial port (link/ComPort.h) implements it over a real device; the engine's own tests
// may implement it over memory. Each open port has one dispatcher, found by its handle.
//
// Port operations raise ECommException for a failure; dispatcher operations return their code.
// Every operation needs an open port: on a closed one the port raises err::kNotOpen (-2007),
// except DropTrigger (does nothing) and OutputQueued (0).
//
//   NewTimerTrigger()                  new inactive timer trigger; -5001 raised when none left
//   NewStatusTrigger(kind)             new inactive status trigger of that kind; -5001 likewise
//   DropTrigger(h)                     the trigger is gone
//   ArmTimerTrigger(h, ticks, on)      restart for `ticks` (0: the ticks given last time); fires
//                                      once as kTimerTriggerMsg(h) after they pass. -5003 if h
//                                      is no timer trigger
//   TimerTriggerRemaining(h, &ticks)   ticks left on an armed timer (0 once expired)
//   ArmStatusTrigger(h, value, on)     kind ModemStatus: value masks the modem lines, fires when
//                                      a masked line differs from its state at arming;
//                                      OutputFree: fires when free output space >= value;
//                                      OutputUsed: fires when queued output <= value (0: drained).
//                                      Fires once as kStatusTriggerMsg(h); -5003 for a bad h
//   SetReceiveThreshold(n)             kDataAvailableMsg once n received characters wait
//   Add/RemoveEngineHandler(fn)        fn is called for every dispatcher event, on the
//                                      dispatcher thread, before the port's own events
//   Set/GetEngineSlot(1, record)       the record found again from the dispatcher
//   AwaitEngineCalls()                 returns once no engine handler call is running (at once
//                                      on the dispatcher thread); the owner of a record calls
//                                      it after removing its handler, before freeing the record
//   GetLineSettings()                  the settings in force on the open line
//   CarrierPresent()                   carrier-detect (modem status 0x80); true on a pty
//   CharsWaiting() / ReadChar()        the ENGINE's own read position over received data
//   DiscardInput()                     drops what waits for the engine
//   SendChar / SendBlock               all bytes queued in order, or -3006 raised and none
//   OutputQueued()                     characters queued and not yet sent
//   AddLogEntry(...)                   the dispatch log; records only while logging is on
//   AddPortCallback(fn) / Remove...    fn(event) on the UI thread: 0 opening, 1 closing, 2 closed
//
// Thread: engine handlers run on the dispatcher thread; every operation may be called from
// the dispatcher thread or the UI thread.
#include <cstdint>
#include <functional>
#include <string_view>

namespace qv {

enum class Parity : uint8_t { pNone, pOdd, pEven, pMark, pSpace };

struct LineSettings {
  int32_t baud = 0;
  Parity parity = Parity::pNone;
  uint16_t dataBits = 8;
  uint16_t stopBits = 1;
};

using TriggerHandle = uint16_t;

enum class StatusTriggerKind : int { ModemStatus = 1, OutputFree = 3, OutputUsed = 4 };

// Messages of the dispatcher and the component to an engine's entry function. The argument's
// high 16 bits are the dispatcher handle; its low 16 bits a message-specific value.
inline constexpr uint32_t kFirstCallMsg = 0;
inline constexpr uint32_t kDataAvailableMsg = 32257;
inline constexpr uint32_t kTimerTriggerMsg = 32259;
inline constexpr uint32_t kStatusTriggerMsg = 32260;
inline constexpr uint32_t kCancelMsg = 32276;

inline constexpr uint32_t kModemStatusCarrier = 0x80;

using EngineHandler = void (*)(uint32_t message, uint32_t param, uint32_t argument);

inline constexpr int kPortOpening = 0;
inline constexpr int kPortClosing = 1;
inline constexpr int kPortClosed = 2;

class EnginePort {
 public:
  virtual ~EnginePort() = default;

  virtual bool IsOpen() const = 0;
  virtual int32_t Baud() const = 0;
  virtual uint16_t DispatcherHandle() const = 0;

  virtual TriggerHandle NewTimerTrigger() = 0;
  virtual TriggerHandle NewStatusTrigger(StatusTriggerKind kind) = 0;
  virtual void DropTrigger(TriggerHandle handle) = 0;
  virtual int ArmTimerTrigger(TriggerHandle handle, int32_t ticks, bool activate) = 0;
  virtual int TimerTriggerRemaining(TriggerHandle handle, int32_t& ticksLeft) = 0;
  virtual int ArmStatusTrigger(TriggerHandle handle, uint32_t value, bool activate) = 0;
  virtual void SetReceiveThreshold(int count) = 0;

  virtual void AddEngineHandler(EngineHandler handler) = 0;
  virtual void RemoveEngineHandler(EngineHandler handler) = 0;
  virtual int SetEngineSlot(int slot, void* record) = 0;
  virtual int GetEngineSlot(int slot, void*& record) = 0;
  virtual void AwaitEngineCalls() = 0;

  virtual LineSettings GetLineSettings() const = 0;
  virtual bool CarrierPresent() const = 0;

  virtual bool CharsWaiting() = 0;
  virtual uint8_t ReadChar() = 0;
  virtual int DiscardInput() = 0;
  virtual void SendChar(uint8_t c) = 0;
  virtual void SendBlock(const uint8_t* data, size_t length) = 0;
  virtual uint32_t OutputQueued() const = 0;

  virtual void AddLogEntry(int kind, int subKind, std::string_view text, int32_t value) = 0;

  virtual int AddPortCallback(std::function<void(int event)> callback) = 0;
  virtual void RemovePortCallback(int id) = 0;
};

// Dispatchers by handle, so that an entry function can find its record from the argument.
// A dispatcher registers while its port is open. Thread: any; guarded by an internal mutex.
uint16_t RegisterEnginePort(EnginePort* port);
void UnregisterEnginePort(uint16_t handle);
EnginePort* FindEnginePort(uint16_t handle);

}  // namespace qv
