#include "PortTestSupport.h"

#include "common/EnginePort.h"

namespace qv::test {

void EngineRecord::Reset() {
  std::lock_guard lock(mutex);
  calls.clear();
  received.clear();
}

std::vector<EngineCall> EngineRecord::Calls(uint32_t message) {
  std::lock_guard lock(mutex);
  std::vector<EngineCall> out;
  for (const auto& call : calls) {
    if (call.message == message) out.push_back(call);
  }
  return out;
}

std::string EngineRecord::Received() {
  std::lock_guard lock(mutex);
  return received;
}

EngineRecord& TheEngineRecord() {
  static EngineRecord record;
  return record;
}

void RecordingEngineHandler(uint32_t message, uint32_t param, uint32_t argument) {
  auto& record = TheEngineRecord();
  std::string read;
  if (message == kDataAvailableMsg) {
    EnginePort* port = FindEnginePort(static_cast<uint16_t>(argument >> 16));
    while (port != nullptr && port->CharsWaiting())
      read.push_back(static_cast<char>(port->ReadChar()));
  }
  std::lock_guard lock(record.mutex);
  record.calls.push_back({message, param, argument, record.nextOrder++});
  record.received += read;
}

PortFixture::PortFixture() {
  TheEngineRecord().Reset();
  loop.BindToCurrentThread();
  port.SetDevicePathResolver([this](uint16_t) { return pty.SlavePath(); });
}

uint64_t PortFixture::NextOrder() {
  auto& record = TheEngineRecord();
  std::lock_guard lock(record.mutex);
  return record.nextOrder++;
}

}  // namespace qv::test
