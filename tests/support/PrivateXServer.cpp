#include "support/PrivateXServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace qv::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartWait = 10s;

// Whether an X server listens on the local socket of display ":N".
bool Listening(const std::string& name) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = "/tmp/.X11-unix/X" + name.substr(1);
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  const bool listening =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return listening;
}

}  // namespace

std::unique_ptr<PrivateXServer> PrivateXServer::Start(std::string& reason) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    reason = "pipe failed";
    return nullptr;
  }
  std::unique_ptr<PrivateXServer> server(new PrivateXServer());
  const bool spawned = server->Spawn("", pipeFds[1], reason);
  close(pipeFds[1]);
  // Xvfb writes its display number to the pipe once it takes clients.
  std::string number;
  pollfd in{pipeFds[0], POLLIN, 0};
  while (spawned && number.find('\n') == std::string::npos &&
         poll(&in, 1, static_cast<int>(std::chrono::milliseconds(kStartWait).count())) > 0) {
    char buffer[16];
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<size_t>(got));
  }
  close(pipeFds[0]);
  if (!spawned) return nullptr;
  if (number.find('\n') == std::string::npos) {
    reason = "Xvfb did not start";
    return nullptr;
  }
  server->name_ = ":" + number.substr(0, number.find('\n'));
  return server;
}

PrivateXServer::~PrivateXServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

bool PrivateXServer::Spawn(const std::string& display, int displayFd, std::string& reason) {
  std::vector<std::string> args = {"Xvfb"};
  if (display.empty()) {
    args.insert(args.end(), {"-displayfd", "3"});
  } else {
    args.push_back(display);
  }
  args.insert(args.end(), {"-screen", "0", "640x480x24", "-nolisten", "tcp"});
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    if (displayFd == 3) {
      fcntl(displayFd, F_SETFD, 0);
    } else if (displayFd >= 0) {
      dup2(displayFd, 3);
    }
    execvp("Xvfb", argv.data());
    _exit(127);
  }
  if (pid < 0) {
    reason = "fork failed";
    return false;
  }
  pid_ = pid;
  return true;
}

void PrivateXServer::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool PrivateXServer::Restart(std::string& reason) {
  // A killed server leaves its lock file behind; the new one sees its process is gone.
  return Spawn(name_, -1, reason) && AwaitClients(reason);
}

bool PrivateXServer::AwaitClients(std::string& reason) {
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  while (!Listening(name_)) {
    const bool ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
    if (ended) pid_ = -1;
    if (ended || std::chrono::steady_clock::now() > deadline) {
      reason = "Xvfb did not come back on " + name_;
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

}  // namespace qv::test
