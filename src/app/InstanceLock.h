#pragma once
// The single-instance lock, one per INI: at most one copy of the program, desktop or service,
// serves a configuration file at a time. On Linux an flock held on a file for the whole life
// of the process; on Windows a named mutex. The system drops either when its holder dies, so a
// crash never leaves a stale lock behind and the next start is never refused by mistake.
//
//   InstanceLock::DefaultPath()   the lock of the usual INI, by today's name, which an
//                                 installer's "--quit" and an older copy also use:
//                                 $XDG_RUNTIME_DIR/Quorvane Mutex.lock, or, without a usable
//                                 runtime folder, /tmp/quorvane-<uid>/Quorvane Mutex.lock
//                                 (tests name another folder than /tmp, so that a Quorvane
//                                 running beside them does not hold their lock);
//                                 on Windows the name of the named mutex, "Quorvane Mutex"
//   InstanceLock::PathForConfig(ini)
//                                 the lock of the INI named on the command line (`ini`: its
//                                 full path, as NamedConfigPath() gives it), in the same
//                                 folder: "Quorvane Mutex <key>.lock", on Windows the mutex
//                                 "Global\Quorvane Mutex <key>" (seen from every session, the
//                                 services' one included), where <key> is ConfigKey() of the path
//                                 (on Windows of the path in lower case, as Windows names files
//                                 without regard to case); for an empty `ini` (the usual INI,
//                                 which NamedConfigPath() answers with ""), DefaultPath(). The
//                                 desktop program and the service both take this one, so that
//                                 they meet on every INI, the usual one included
//   InstanceLock(path, role)      tries to take the lock at once, never waits; the holder
//                                 leaves its line (InstanceHolder: role and process id) in the
//                                 lock file, on Windows in the named mapping "<mutex> Holder"
//   State()                       what the attempt found (below)
//   Holder()                      with kAlreadyRunning, who holds the lock, as its line says;
//                                 nullopt when it has not written one (yet, or at all: a copy
//                                 older than the line); Holder()->Text() names it for people
//
// The service takes the lock of the same path in the role kService, so that the service and a
// desktop copy never serve one INI together: whichever comes second learns who is first.
// Only kAlreadyRunning means another instance: a lock that cannot be made at all (no folder,
// a folder not ours) lets the program go on, as a start must not fail over a marker.
// Thread: any; the lock belongs to the process, not to a thread.
#include <cstdint>
#include <optional>
#include <string>

#include "app/InstanceHolder.h"

namespace qv::app {

enum class InstanceState { kFirst, kAlreadyRunning, kUnchecked };

class InstanceLock {
 public:
  static std::string DefaultPath(const std::string& tmpRoot = "/tmp");
  static std::string PathForConfig(const std::string& iniPath, const std::string& tmpRoot = "/tmp");

  explicit InstanceLock(const std::string& path, InstanceRole role = InstanceRole::kDesktop);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  InstanceState State() const { return state_; }
  const std::optional<InstanceHolder>& Holder() const { return holder_; }

 private:
  intptr_t held_ = -1;        // the lock file's descriptor; on Windows the mutex's handle
  intptr_t holderNote_ = -1;  // on Windows the handle of the mapping that holds our line
  InstanceState state_ = InstanceState::kUnchecked;
  std::optional<InstanceHolder> holder_;
};

}  // namespace qv::app
