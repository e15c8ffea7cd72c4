#include <map>
#include <mutex>

#include "common/EnginePort.h"

namespace qv {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<uint16_t, EnginePort*> ports;
  uint16_t lastHandle = 0;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

uint16_t RegisterEnginePort(EnginePort* port) {
  auto& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  // Handles are never 0 and are not reused while in use.
  do {
    ++reg.lastHandle;
  } while (reg.lastHandle == 0 || reg.ports.count(reg.lastHandle) != 0);
  reg.ports[reg.lastHandle] = port;
  return reg.lastHandle;
}

void UnregisterEnginePort(uint16_t handle) {
  auto& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  reg.ports.erase(handle);
}

EnginePort* FindEnginePort(uint16_t handle) {
  auto& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.ports.find(handle);
  return it == reg.ports.end() ? nullptr : it->second;
}

}  // namespace qv
