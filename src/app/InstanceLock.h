#pragma once
// The per-user single-instance lock, "Quorvane Mutex": an flock held on a file for the whole
// life of the process. The kernel drops an flock when its holder dies, so a crash never leaves
// a stale lock behind and the next start is never refused by mistake.
//
//   InstanceLock::DefaultPath()   $XDG_RUNTIME_DIR/Quorvane Mutex.lock, or, without a usable
//                                 runtime folder, /tmp/quorvane-<uid>/Quorvane Mutex.lock
//                                 (tests name another folder than /tmp, so that a Quorvane
//                                 running beside them does not hold their lock);
//                                 on Windows the name of the named mutex, "Quorvane Mutex",
//                                 which the system also drops with its last holder
//   InstanceLock(path)            tries to take the lock at once, never waits
//   State()                       what the attempt found (below)
//
// Only kAlreadyRunning means another instance: a lock that cannot be made at all (no folder,
// a folder not ours) lets the program go on, as a start must not fail over a marker.
// Thread: any; the lock belongs to the process, not to a thread.
#include <cstdint>
#include <string>

namespace qv::app {

enum class InstanceState { kFirst, kAlreadyRunning, kUnchecked };

class InstanceLock {
 public:
  static std::string DefaultPath(const std::string& tmpRoot = "/tmp");

  explicit InstanceLock(const std::string& path);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  InstanceState State() const { return state_; }

 private:
  intptr_t held_ = -1;  // the lock file's descriptor; on Windows the mutex's handle
  InstanceState state_ = InstanceState::kUnchecked;
};

}  // namespace qv::app
