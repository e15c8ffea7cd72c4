#include "MemoryPort.h"

#include <algorithm>
#include <stdexcept>

#include "common/ErrorCodes.h"
#include "common/Errors.h"

namespace qv::test {

MemoryPort::MemoryPort() : handle_(RegisterEnginePort(this)) {}

MemoryPort::~MemoryPort() { UnregisterEnginePort(handle_); }

TriggerHandle MemoryPort::NewTrigger(Trigger t) {
  if (!open) throw ECommException(err::kNotOpen);
  if (static_cast<int>(triggers.size()) >= maxTriggers) throw ECommException(err::kNoMoreTriggers);
  const TriggerHandle h = nextHandle_++;
  triggers[h] = t;
  return h;
}

TriggerHandle MemoryPort::NewTimerTrigger() { return NewTrigger(Trigger{true}); }

TriggerHandle MemoryPort::NewStatusTrigger(StatusTriggerKind kind) {
  Trigger t;
  t.kind = kind;
  return NewTrigger(t);
}

void MemoryPort::DropTrigger(TriggerHandle handle) {
  if (open) triggers.erase(handle);
}

int MemoryPort::ArmTimerTrigger(TriggerHandle handle, int32_t ticks, bool activate) {
  auto it = triggers.find(handle);
  if (it == triggers.end() || !it->second.timer) return err::kBadTriggerHandle;
  if (ticks != 0) it->second.ticks = ticks;
  it->second.armed = activate;
  return 0;
}

int MemoryPort::TimerTriggerRemaining(TriggerHandle handle, int32_t& ticksLeft) {
  auto it = triggers.find(handle);
  if (it == triggers.end() || !it->second.timer) return err::kBadTriggerHandle;
  // Time stands still here: an armed timer has its ticks left until the test fires it.
  ticksLeft = it->second.armed ? it->second.ticks : 0;
  return 0;
}

int MemoryPort::ArmStatusTrigger(TriggerHandle handle, uint32_t value, bool activate) {
  auto it = triggers.find(handle);
  if (it == triggers.end() || it->second.timer) return err::kBadTriggerHandle;
  it->second.value = value;
  it->second.armed = activate;
  return 0;
}

void MemoryPort::RemoveEngineHandler(EngineHandler handler) {
  handlers.erase(std::remove(handlers.begin(), handlers.end(), handler), handlers.end());
}

int MemoryPort::SetEngineSlot(int, void* record) {
  slot_ = record;
  return 0;
}

int MemoryPort::GetEngineSlot(int, void*& record) {
  record = slot_;
  return 0;
}

uint8_t MemoryPort::ReadChar() {
  if (input.empty()) throw ECommException(err::kBufferIsEmpty);
  const uint8_t c = input.front();
  input.pop_front();
  return c;
}

int MemoryPort::DiscardInput() {
  input.clear();
  ++discards;
  return 0;
}

void MemoryPort::SendChar(uint8_t c) {
  if (!open) throw ECommException(err::kNotOpen);
  sent.push_back(static_cast<char>(c));
}

void MemoryPort::SendBlock(const uint8_t* data, size_t length) {
  if (!open) throw ECommException(err::kNotOpen);
  if (!sendFault.empty()) throw std::runtime_error(sendFault);
  sent.append(reinterpret_cast<const char*>(data), length);
}

void MemoryPort::AddLogEntry(int kind, int subKind, std::string_view text, int32_t) {
  log.push_back(std::to_string(kind) + "/" + std::to_string(subKind) + " " + std::string(text));
}

int MemoryPort::AddPortCallback(std::function<void(int event)> callback) {
  callbacks[nextCallback_] = std::move(callback);
  return nextCallback_++;
}

void MemoryPort::Fire(uint32_t message, uint32_t param) {
  // A fired trigger is inactive until armed again.
  if (message == kTimerTriggerMsg || message == kStatusTriggerMsg) {
    if (auto it = triggers.find(static_cast<TriggerHandle>(param)); it != triggers.end()) {
      it->second.armed = false;
    }
  }
  const auto copy = handlers;
  for (EngineHandler h : copy) h(message, param, uint32_t{handle_} << 16);
}

bool MemoryPort::Armed(TriggerHandle h) const {
  auto it = triggers.find(h);
  return it != triggers.end() && it->second.armed;
}

void MemoryPort::RaisePortEvent(int event) {
  const auto copy = callbacks;
  for (auto& [id, fn] : copy) fn(event);
}

}  // namespace qv::test
