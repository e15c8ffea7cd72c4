#pragma once
// An EnginePort over memory for the engine's unit tests: what the engine sends is recorded,
// received characters are injected by the test, triggers are kept in a table the test can
// fire. It is a loopback buffer, not a model of a serial device.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "common/EnginePort.h"

namespace qv::test {

class MemoryPort final : public EnginePort {
 public:
  struct Trigger {
    bool timer = false;
    StatusTriggerKind kind = StatusTriggerKind::ModemStatus;
    bool armed = false;
    int32_t ticks = 0;
    uint32_t value = 0;
  };

  MemoryPort();
  ~MemoryPort() override;

  bool IsOpen() const override { return open; }
  int32_t Baud() const override { return line.baud; }
  uint16_t DispatcherHandle() const override { return handle_; }

  TriggerHandle NewTimerTrigger() override;
  TriggerHandle NewStatusTrigger(StatusTriggerKind kind) override;
  void DropTrigger(TriggerHandle handle) override;
  int ArmTimerTrigger(TriggerHandle handle, int32_t ticks, bool activate) override;
  int TimerTriggerRemaining(TriggerHandle handle, int32_t& ticksLeft) override;
  int ArmStatusTrigger(TriggerHandle handle, uint32_t value, bool activate) override;
  void SetReceiveThreshold(int count) override { threshold = count; }

  void AddEngineHandler(EngineHandler handler) override { handlers.push_back(handler); }
  void RemoveEngineHandler(EngineHandler handler) override;
  int SetEngineSlot(int slot, void* record) override;
  int GetEngineSlot(int slot, void*& record) override;
  void AwaitEngineCalls() override {}  // handlers run on the caller's thread here

  LineSettings GetLineSettings() const override { return line; }
  bool CarrierPresent() const override { return carrier; }

  bool CharsWaiting() override { return !input.empty(); }
  uint8_t ReadChar() override;
  int DiscardInput() override;
  void SendChar(uint8_t c) override;
  void SendBlock(const uint8_t* data, size_t length) override;
  uint32_t OutputQueued() const override { return queued; }

  void AddLogEntry(int kind, int subKind, std::string_view text, int32_t value) override;
  int AddPortCallback(std::function<void(int event)> callback) override;
  void RemovePortCallback(int id) override { callbacks.erase(id); }

  // Test side.
  void Inject(std::string_view bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }
  // Calls every registered engine handler as the dispatcher would.
  void Fire(uint32_t message, uint32_t param);
  bool Armed(TriggerHandle h) const;
  void RaisePortEvent(int event);

  bool open = true;
  bool carrier = true;
  LineSettings line{9600, Parity::pNone, 8, 1};
  int threshold = 0;
  int maxTriggers = 16;
  uint32_t queued = 0;
  std::string sent;
  // When set, a send throws std::runtime_error with this text: a fault that is no port failure.
  std::string sendFault;
  std::deque<uint8_t> input;
  int discards = 0;
  std::map<TriggerHandle, Trigger> triggers;
  std::vector<EngineHandler> handlers;
  std::vector<std::string> log;
  std::map<int, std::function<void(int)>> callbacks;

 private:
  TriggerHandle NewTrigger(Trigger t);
  uint16_t handle_;
  TriggerHandle nextHandle_ = 1;
  void* slot_ = nullptr;
  int nextCallback_ = 1;
};

}  // namespace qv::test
