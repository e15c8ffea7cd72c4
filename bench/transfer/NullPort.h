#pragma once
// An EnginePort that takes every byte and keeps none: what the benchmarks write to.
#include "common/EnginePort.h"

namespace qv::bench {

class NullPort final : public EnginePort {
 public:
  bool IsOpen() const override { return true; }
  int32_t Baud() const override { return 115200; }
  uint16_t DispatcherHandle() const override { return 0; }
  TriggerHandle NewTimerTrigger() override { return 1; }
  TriggerHandle NewStatusTrigger(StatusTriggerKind) override { return 2; }
  void DropTrigger(TriggerHandle) override {}
  int ArmTimerTrigger(TriggerHandle, int32_t, bool) override { return 0; }
  int TimerTriggerRemaining(TriggerHandle, int32_t& left) override {
    left = 0;
    return 0;
  }
  int ArmStatusTrigger(TriggerHandle, uint32_t, bool) override { return 0; }
  void SetReceiveThreshold(int) override {}
  void AddEngineHandler(EngineHandler) override {}
  void RemoveEngineHandler(EngineHandler) override {}
  int SetEngineSlot(int, void*) override { return 0; }
  void AwaitEngineCalls() override {}
  int GetEngineSlot(int, void*& record) override {
    record = nullptr;
    return 0;
  }
  LineSettings GetLineSettings() const override { return {}; }
  bool CarrierPresent() const override { return true; }
  bool CharsWaiting() override { return false; }
  uint8_t ReadChar() override { return 0; }
  int DiscardInput() override { return 0; }
  void SendChar(uint8_t) override { ++bytes; }
  void SendBlock(const uint8_t*, size_t length) override { bytes += length; }
  uint32_t OutputQueued() const override { return 0; }
  void AddLogEntry(int, int, std::string_view, int32_t) override {}
  int AddPortCallback(std::function<void(int)>) override { return 0; }
  void RemovePortCallback(int) override {}

  size_t bytes = 0;
};

}  // namespace qv::bench
