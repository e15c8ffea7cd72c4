#include "support/PtyLink.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace qv::test {

namespace {

void OpenRawPty(int& master, int& slave, std::string& path) {
  char name[256] = {};
  termios raw{};
  cfmakeraw(&raw);
  raw.c_cflag |= CLOCAL | CREAD;
  cfsetspeed(&raw, B115200);
  if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
    throw std::system_error(errno, std::generic_category(), "openpty");
  }
  path = name;
}

}  // namespace

PtyLink::PtyLink(bool sevenBit) : sevenBit_(sevenBit) {
  OpenRawPty(nearMaster_, nearSlave_, nearPath_);
  OpenRawPty(farMaster_, farSlave_, farPath_);
  if (pipe2(wake_, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  pump_ = std::thread([this] { Pump(); });
}

PtyLink::~PtyLink() {
  const char stop = 1;
  (void)!write(wake_[1], &stop, 1);
  pump_.join();
  for (int fd : {nearMaster_, nearSlave_, farMaster_, farSlave_, wake_[0], wake_[1]}) close(fd);
}

// Each direction keeps what the other side has not taken yet, so a peer that is slow to read
// never stops the opposite direction (a blocked write would deadlock the cable).
void PtyLink::Pump() {
  const int from[2] = {nearMaster_, farMaster_};
  const int to[2] = {farMaster_, nearMaster_};
  for (int fd : from) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string pending[2];
  std::vector<char> buf(65536);
  for (;;) {
    pollfd fds[5] = {{from[0], POLLIN, 0},
                     {from[1], POLLIN, 0},
                     {wake_[0], POLLIN, 0},
                     {to[0], short(pending[0].empty() ? 0 : POLLOUT), 0},
                     {to[1], short(pending[1].empty() ? 0 : POLLOUT), 0}};
    if (poll(fds, 5, -1) < 0) continue;
    if (fds[2].revents != 0) return;
    for (int i = 0; i < 2; ++i) {
      if ((fds[i].revents & POLLIN) != 0) {
        const ssize_t n = read(from[i], buf.data(), buf.size());
        if (n > 0) {
          if (sevenBit_) {
            for (ssize_t k = 0; k < n; ++k) buf[k] = static_cast<char>(buf[k] & 0x7F);
          }
          pending[i].append(buf.data(), n);
        }
      }
      if (!pending[i].empty()) {
        const ssize_t w = write(to[i], pending[i].data(), pending[i].size());
        if (w > 0) pending[i].erase(0, w);
      }
    }
  }
}

PeerProcess::PeerProcess(const std::vector<std::string>& argv, int lineFd,
                         const std::string& workDir) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  const int line = lineFd >= 0 ? lineFd : devNull;
  posix_spawn_file_actions_adddup2(&actions, line, 0);
  posix_spawn_file_actions_adddup2(&actions, line, 1);
  posix_spawn_file_actions_adddup2(&actions, devNull, 2);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(devNull);
  if (rc != 0) throw std::system_error(rc, std::generic_category(), "posix_spawn");
}

PeerProcess::~PeerProcess() {
  if (pid_ > 0) Wait(0);
}

int PeerProcess::Wait(int limitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    usleep(2000);
  }
}

// The kernel shows the system call a process waits in (/proc/PID/syscall: its number, then its
// arguments); a read's first argument is the file descriptor, whose target names the device.
bool PeerProcess::AwaitReadingLine(int limitMs) const {
  const std::string proc = "/proc/" + std::to_string(pid_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream call(proc + "/syscall");
    long number = -1;
    std::string fd;
    if (call >> number >> fd && number == SYS_read) {
      std::error_code error;
      const auto target = std::filesystem::read_symlink(
          proc + "/fd/" + std::to_string(std::stoul(fd, nullptr, 16)), error);
      if (!error && target.string().starts_with("/dev/pts/")) return true;
    }
    usleep(2000);
  }
  return false;
}

}  // namespace qv::test
