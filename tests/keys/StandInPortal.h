#pragma once
// A session bus of the test's own, and a stand-in for the desktop portal on it that answers
// the RemoteDesktop calls as a portal does (request objects, then Response signals) and
// records every call it gets.
//
//   PrivateSessionBus::Start(reason)   runs dbus-daemon with a configuration of its own (no
//                                      services to start, so no real portal is ever reached)
//                                      and points DBUS_SESSION_BUS_ADDRESS at it; null with
//                                      `reason` where dbus-daemon cannot run. The variable is
//                                      put back at the end
//   Stop()                             ends the bus, as a session's bus goes away; the variable
//                                      keeps naming it, so nothing reaches a bus there any more
//   StandInPortal(script)              takes the portal's name on that bus and answers from a
//                                      thread of its own, as the script says
//   Calls()                            what it was asked, in order: method and arguments
//   Keysyms()                          the keys it accepted (NotifyKeyboardKeysym in the open
//                                      session) as (keysym, pressed)
//   CloseSessionFromDesktop()          ends the session the way the desktop's "stop" does:
//                                      the Closed signal, and keys refused from then on
//
// Restore tokens are handed out as "token-1", "token-2", ... one per approved start.
// Thread: the test's thread and the stand-in's own; what it records is under mutex_.
#include <dbus/dbus.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "keys/PortalBus.h"
#include "support/TempDir.h"
#include "support/ToolProcess.h"

namespace qv::test {

class PrivateSessionBus {
 public:
  static std::unique_ptr<PrivateSessionBus> Start(std::string& reason);
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  const std::string& Address() const { return address_; }
  void Stop();

 private:
  PrivateSessionBus() = default;

  TempDir dir_;
  std::unique_ptr<ToolProcess> daemon_;
  std::string address_;
  std::optional<std::string> oldAddress_;
};

struct PortalScript {
  uint32_t version = 2;
  uint32_t deviceTypes = 7;     // keyboard, pointer, touchscreen
  uint32_t startAnswer = 0;     // 0 approved, 1 refused by the user
  bool answerStart = true;      // false: the user never answers
  uint32_t grantedDevices = 1;  // what an approved start grants
};

struct PortalCall {
  std::string method;
  std::vector<PortalArg> args;
};

class StandInPortal {
 public:
  explicit StandInPortal(PortalScript script);
  ~StandInPortal();
  StandInPortal(const StandInPortal&) = delete;
  StandInPortal& operator=(const StandInPortal&) = delete;

  bool Ready() const { return connection_ != nullptr; }
  std::vector<PortalCall> Calls() const;
  std::vector<std::pair<uint32_t, bool>> Keysyms() const;
  void CloseSessionFromDesktop();

 private:
  void Serve();
  void Answer(DBusMessage* call);
  std::string Acknowledge(DBusMessage* call, const std::vector<PortalArg>& args);
  void Respond(DBusMessage* call, const std::string& request, uint32_t code,
               const PortalDict& results);

  PortalScript script_;
  DBusConnection* connection_ = nullptr;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<PortalCall> calls_;
  std::vector<std::pair<uint32_t, bool>> keys_;
  std::string session_;  // the open session's path, empty when none
  int tokensGiven_ = 0;
};

}  // namespace qv::test
