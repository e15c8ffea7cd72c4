#include "MosquittoBroker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<uint16_t>(port));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  ::close(fd);
  return ok;
}

// An EC key and a certificate: the CA's own, or one it signs for 127.0.0.1.
void MakeCa(const fs::path& dir, const std::string& name) {
  RunToEnd({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", name + ".key", "-out", name + ".crt", "-days", "2", "-subj",
            "/CN=Quorvane test " + name},
           dir);
}

}  // namespace

void RunToEnd(const std::vector<std::string>& argv, const fs::path& folder) {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  qvtools::Child child = qvtools::Child::Start(argv, null, null, folder.string(), null);
  ::close(null);
  const auto status = child.WaitFor(qvtools::Deadline::In(30s));
  if (!status || *status != 0) throw std::runtime_error(argv[0] + " failed");
}

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
    ::close(fd);
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(at.sin_port);
}

MosquittoBroker::MosquittoBroker(BrokerSetup setup) : setup_(std::move(setup)), port_(FreePort()) {
  std::ofstream conf(dir_.Path() / "broker.conf");
  conf << "listener " << port_ << " 127.0.0.1\n"
       << "persistence true\npersistence_location " << dir_.Path().string() << "/\n"
       << "max_queued_messages 1000000\n";
  if (::geteuid() == 0) conf << "user root\n";
  if (setup_.user.empty()) {
    conf << "allow_anonymous true\n";
  } else {
    RunToEnd({"mosquitto_passwd", "-c", "-b", "passwords", setup_.user, setup_.password},
             dir_.Path());
    conf << "allow_anonymous false\npassword_file " << dir_.File("passwords") << "\n";
  }
  if (setup_.tls) {
    MakeCertificates();
    conf << "cafile " << CaFile() << "\ncertfile " << dir_.File("server.crt") << "\nkeyfile "
         << dir_.File("server.key") << "\n";
  }
  conf.close();
  Start();
}

MosquittoBroker::~MosquittoBroker() {
  if (broker_) {
    Thaw();
    broker_->Stop();
  }
}

void MosquittoBroker::MakeCertificates() {
  MakeCa(dir_.Path(), "ca");
  MakeCa(dir_.Path(), "stranger");
  dir_.Write("server.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
  RunToEnd({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"},
           dir_.Path());
  RunToEnd({"openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.crt", "-days", "2", "-extfile", "server.ext"},
           dir_.Path());
  // The broker drops root for "user root" anyway; a non-root broker must read its key too.
  fs::permissions(dir_.Path() / "server.key",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

void MosquittoBroker::Start() {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const int log =
      ::open(dir_.File("broker.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  broker_.emplace(
      qvtools::Child::Start({"mosquitto", "-c", dir_.File("broker.conf")}, null, log, "", log));
  ::close(null);
  ::close(log);
  const auto deadline = qvtools::Deadline::In(10s);
  while (!Accepts(port_)) {
    if (deadline.Passed() || broker_->TryWait()) {
      throw std::runtime_error("mosquitto did not start:\n" + dir_.Read("broker.log"));
    }
    std::this_thread::sleep_for(20ms);
  }
}

void MosquittoBroker::Stop() {
  broker_->Stop();
  broker_.reset();
}

void MosquittoBroker::Freeze() { ::kill(broker_->Pid(), SIGSTOP); }

void MosquittoBroker::Thaw() { ::kill(broker_->Pid(), SIGCONT); }

std::string MosquittoBroker::Url() const {
  return std::string(setup_.tls ? "mqtts" : "mqtt") + "://127.0.0.1:" + std::to_string(port_);
}

}  // namespace qv::test
