#pragma once
// An X server (Xvfb) of the test's own, which the test may kill and start again under the
// same display name, as a desktop's X server crashes and comes back. Other tests' servers,
// and the one test.sh starts, are never touched.
//
//   PrivateXServer::Start(reason)  starts Xvfb on a display number it picks itself (-displayfd)
//                                  and waits until it takes clients; null with `reason` when
//                                  Xvfb cannot run
//   Name()                         the display's name, ":N"
//   Kill()                         SIGKILL, and waits until it is gone: its clients' connections
//                                  break as with a crash
//   Restart(reason)                starts it again on the same display and waits until it takes
//                                  clients; false with `reason` when it does not come back
//
// Thread: the test's thread only.
#include <sys/types.h>

#include <memory>
#include <string>

namespace qv::test {

class PrivateXServer {
 public:
  static std::unique_ptr<PrivateXServer> Start(std::string& reason);
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  const std::string& Name() const { return name_; }
  void Kill();
  bool Restart(std::string& reason);

 private:
  PrivateXServer() = default;
  // Starts Xvfb with `display` (":N", or "" with -displayfd on `displayFd`).
  bool Spawn(const std::string& display, int displayFd, std::string& reason);
  bool AwaitClients(std::string& reason);

  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace qv::test
