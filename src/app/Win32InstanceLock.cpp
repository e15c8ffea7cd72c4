// The single-instance lock on Windows: the named mutex. The system closes a process's handles
// when it ends, however it ends, so the name is free again with its last holder.
#include "app/InstanceLock.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace qv::app {

// The mutex is named, not a file: no temporary folder is involved.
std::string InstanceLock::DefaultPath(const std::string& /*tmpRoot*/) { return "Quorvane Mutex"; }

InstanceLock::InstanceLock(const std::string& path) {
  if (path.empty()) return;
  HANDLE mutex = CreateMutexA(nullptr, FALSE, path.c_str());
  if (mutex == nullptr) return;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    state_ = InstanceState::kAlreadyRunning;
    return;
  }
  held_ = reinterpret_cast<intptr_t>(mutex);
  state_ = InstanceState::kFirst;
}

InstanceLock::~InstanceLock() {
  if (held_ != -1) CloseHandle(reinterpret_cast<HANDLE>(held_));
}

}  // namespace qv::app
