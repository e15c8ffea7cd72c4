#pragma once
// An EnginePort over the fuzzer's input, for the Kermit targets: the bytes of `input` arrive
// as the port's received characters, `Release(n)` at a time, the way a line delivers them in
// bursts. What the engine sends is counted, not kept. There is no dispatcher: triggers and
// handlers are accepted and never fire.
//
//   FuzzPort(input)       nothing received yet
//   Release(n)            n more input bytes become readable (at most up to the end)
//   Received()            how many input bytes the engine has read so far
//   AllReleased()         every input byte has become readable
// Thread: one thread (a fuzz run is single-threaded).
#include <cstddef>
#include <string_view>

#include "common/EnginePort.h"

namespace qv::fuzz {

class FuzzPort final : public EnginePort {
 public:
  explicit FuzzPort(std::string_view input) : input_(input) {}

  void Release(size_t n) {
    available_ = n > input_.size() - available_ ? input_.size() : available_ + n;
  }
  size_t Received() const { return read_; }
  bool AllReleased() const { return available_ == input_.size(); }
  size_t SentBytes() const { return sent_; }

  bool IsOpen() const override { return true; }
  int32_t Baud() const override { return 9600; }
  uint16_t DispatcherHandle() const override { return 0; }

  TriggerHandle NewTimerTrigger() override { return 1; }
  TriggerHandle NewStatusTrigger(StatusTriggerKind) override { return 2; }
  void DropTrigger(TriggerHandle) override {}
  int ArmTimerTrigger(TriggerHandle, int32_t, bool) override { return 0; }
  int TimerTriggerRemaining(TriggerHandle, int32_t& ticksLeft) override;
  int ArmStatusTrigger(TriggerHandle, uint32_t, bool) override { return 0; }
  void SetReceiveThreshold(int) override {}

  void AddEngineHandler(EngineHandler) override {}
  void RemoveEngineHandler(EngineHandler) override {}
  int SetEngineSlot(int, void*) override { return 0; }
  int GetEngineSlot(int, void*& record) override;
  void AwaitEngineCalls() override {}

  LineSettings GetLineSettings() const override { return {9600, Parity::pNone, 8, 1}; }
  bool CarrierPresent() const override { return true; }

  bool CharsWaiting() override { return read_ < available_; }
  uint8_t ReadChar() override;
  int DiscardInput() override;
  void SendChar(uint8_t) override { ++sent_; }
  void SendBlock(const uint8_t*, size_t length) override { sent_ += length; }
  uint32_t OutputQueued() const override { return 0; }

  void AddLogEntry(int, int, std::string_view, int32_t) override {}
  int AddPortCallback(std::function<void(int event)>) override { return 1; }
  void RemovePortCallback(int) override {}

 private:
  std::string_view input_;
  size_t available_ = 0;
  size_t read_ = 0;
  size_t sent_ = 0;
};

}  // namespace qv::fuzz
