#pragma once
// A real mosquitto broker of a test's own on 127.0.0.1, at a free port, in a folder of its own.
//
//   MosquittoBroker(setup)   writes its configuration (TLS from a CA made here with openssl,
//                            a password file through mosquitto_passwd when a user is given)
//                            and starts it; waits until it takes connections
//   Stop() / Start()         ends it (SIGTERM, its sessions saved) / starts it again on the
//                            same port, with what it saved
//   Freeze() / Thaw()        SIGSTOP / SIGCONT: a broker that takes packets but answers none
//   Url()                    mqtt://127.0.0.1:<port> or mqtts://...
//   CaFile()                 the CA that signed the broker's certificate
//   StrangerCaFile()         a CA that signed nothing of this broker's
//   Pid()                    the running broker's process id
// Its sessions persist across Stop/Start, so a subscriber with a session of its own misses
// nothing while the broker is down. The broker runs as root when the test does ("user root").
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lineio/Child.h"
#include "support/TempDir.h"

namespace qv::test {

struct BrokerSetup {
  bool tls = false;
  std::string user;  // empty: anonymous clients are let in
  std::string password;
};

class MosquittoBroker {
 public:
  explicit MosquittoBroker(BrokerSetup setup = {});
  ~MosquittoBroker();
  MosquittoBroker(const MosquittoBroker&) = delete;
  MosquittoBroker& operator=(const MosquittoBroker&) = delete;

  void Start();
  void Stop();
  void Freeze();
  void Thaw();
  std::string Url() const;
  int Port() const { return port_; }
  std::string CaFile() const { return dir_.File("ca.crt"); }
  std::string StrangerCaFile() const { return dir_.File("stranger.crt"); }
  const std::filesystem::path& Dir() const { return dir_.Path(); }
  int Pid() const { return broker_ ? broker_->Pid() : -1; }

 private:
  void MakeCertificates();

  TempDir dir_;
  BrokerSetup setup_;
  int port_ = 0;
  std::optional<qvtools::Child> broker_;
};

// Runs a program to its end (argument vector, no shell); throws when it fails.
void RunToEnd(const std::vector<std::string>& argv, const std::filesystem::path& folder);
// A TCP port on 127.0.0.1 that nobody listens on now.
int FreePort();

}  // namespace qv::test
