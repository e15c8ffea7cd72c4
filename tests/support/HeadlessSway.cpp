#include "support/HeadlessSway.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace qv::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr uid_t kNobody = 65534;

std::optional<std::string> Swap(const char* name, const char* value) {
  std::optional<std::string> old;
  if (const char* now = std::getenv(name)) old = now;
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
  return old;
}

void Restore(const char* name, const std::optional<std::string>& old) {
  if (old) {
    setenv(name, old->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The text between the quotes of wev's "utf8: '...'".
std::optional<std::string> Utf8Field(const std::string& line) {
  const size_t at = line.find("utf8: '");
  if (at == std::string::npos) return std::nullopt;
  const size_t begin = at + 7;
  const size_t end = line.rfind('\'');
  if (end == std::string::npos || end < begin) return std::nullopt;
  return line.substr(begin, end - begin);
}

// Whether something listens on the Unix socket at `path`.
bool TakesClients(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  if (name.size() >= sizeof address.sun_path) {
    close(fd);
    return false;
  }
  name.copy(address.sun_path, name.size());
  const bool taken = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return taken;
}

size_t Utf8Length(const std::string& text) {
  size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

std::unique_ptr<HeadlessSway> HeadlessSway::Start(std::string& reason) {
  if (!OnPath("sway")) {
    reason = "sway is not installed (scripts/deps.sh installs it)";
    return nullptr;
  }
  std::unique_ptr<HeadlessSway> sway(new HeadlessSway());
  const fs::path run = sway->dir_.Path() / "run";
  fs::create_directories(run);
  sway->root_ = geteuid() == 0;
  if (sway->root_) {
    // The temp folder itself must let "nobody" through to its runtime folder.
    fs::permissions(sway->dir_.Path(), fs::perms::owner_all | fs::perms::others_exec);
    if (chown(run.c_str(), kNobody, kNobody) != 0) {
      reason = "cannot hand the runtime folder to nobody";
      return nullptr;
    }
  }
  fs::permissions(run, fs::perms::owner_all);
  const fs::path config = sway->dir_.Path() / "config";
  std::ofstream(config) << "xwayland disable\n";
  fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  if (!sway->Launch(sway->socket_, reason)) return nullptr;
  sway->oldWayland_ = Swap("WAYLAND_DISPLAY", sway->socket_.c_str());
  sway->oldRuntime_ = Swap("XDG_RUNTIME_DIR", run.c_str());
  sway->oldDisplay_ = Swap("DISPLAY", nullptr);
  return sway;
}

bool HeadlessSway::Launch(std::string& socket, std::string& reason) {
  const fs::path run = dir_.Path() / "run";
  const fs::path config = dir_.Path() / "config";
  const std::string runtime = "XDG_RUNTIME_DIR=" + run.string();
  const std::string home = "HOME=" + run.string();
  std::vector<std::string> env = {runtime,
                                  home,
                                  "WLR_BACKENDS=headless",
                                  "WLR_HEADLESS_OUTPUTS=1",
                                  "WLR_LIBINPUT_NO_DEVICES=1",
                                  "PATH=/usr/bin:/bin"};
  // Its log goes to a file beside the runtime folder, not into the test's output.
  const fs::path log = dir_.Path() / "sway.log";
  const bool root = root_;
  const pid_t pid = fork();
  if (pid == 0) {
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (logFd >= 0) {
      dup2(logFd, STDOUT_FILENO);
      dup2(logFd, STDERR_FILENO);
    }
    if (root && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(126);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string configPath = config.string();
    execle("/usr/bin/env", "env", "sway", "-c", configPath.c_str(), static_cast<char*>(nullptr),
           envp.data());
    _exit(127);
  }
  if (pid < 0) {
    reason = "fork failed";
    return false;
  }
  sway_ = pid;

  // sway names its socket wayland-N in the runtime folder; it is ready once the socket takes
  // clients (a socket file left by a sway that was killed takes none).
  for (int i = 0; i < 500; ++i) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(run, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("wayland-") && !name.ends_with(".lock") && TakesClients(entry.path())) {
        socket = name;
        return true;
      }
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      sway_ = -1;
      reason = "sway did not start (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
  reason = "sway opened no Wayland socket";
  return false;
}

void HeadlessSway::Crash() {
  StopWev();
  if (sway_ > 0) {
    kill(sway_, SIGKILL);
    waitpid(sway_, nullptr, 0);
    sway_ = -1;
  }
  std::lock_guard lock(mutex_);
  typed_.clear();
}

bool HeadlessSway::Restart(std::string& reason) {
  std::string socket;
  if (!Launch(socket, reason)) return false;
  if (socket != socket_) {
    reason = "sway came back as " + socket + ", not " + socket_;
    return false;
  }
  return true;
}

HeadlessSway::~HeadlessSway() {
  StopWev();
  if (sway_ > 0) {
    kill(sway_, SIGTERM);
    waitpid(sway_, nullptr, 0);
  }
  Restore("WAYLAND_DISPLAY", oldWayland_);
  Restore("XDG_RUNTIME_DIR", oldRuntime_);
  Restore("DISPLAY", oldDisplay_);
}

void HeadlessSway::StopWev() {
  if (reader_.joinable()) {
    stop_ = true;
    reader_.join();
    stop_ = false;
  }
  if (wev_) {
    wev_->Signal(SIGTERM);
    wev_->Finish(5s);
    wev_.reset();
  }
}

bool HeadlessSway::StartWev(std::string& reason) {
  if (!OnPath("wev")) {
    reason = "wev is not installed (scripts/deps.sh installs it)";
    return false;
  }
  // Line-buffered, or its reports would wait in a full pipe buffer.
  wev_ = std::make_unique<ToolProcess>(std::vector<std::string>{"stdbuf", "-oL", "wev"});
  // wev reports the keyboard focus as wl_keyboard's "enter".
  while (auto line = wev_->ReadLine(5s)) {
    if (line->find("wl_keyboard] enter") != std::string::npos) {
      reader_ = std::thread([this] { ReadReports(); });
      return true;
    }
  }
  reason = "wev's window did not get the keyboard focus";
  return false;
}

// wev writes two lines per key event: the event ("... state: 1 (pressed)") and the symbol with
// its text. Only presses count.
void HeadlessSway::ReadReports() {
  bool pressed = false;
  while (!stop_) {
    const auto line = wev_->ReadLine(100ms);
    if (!line) continue;
    if (line->find("wl_keyboard] key:") != std::string::npos) {
      pressed = line->find("(pressed)") != std::string::npos;
    } else if (auto text = Utf8Field(*line); text && pressed) {
      pressed = false;
      std::lock_guard lock(mutex_);
      typed_ += *text;
      arrived_.notify_all();
    }
  }
}

std::string HeadlessSway::Typed(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, timeout, [&] { return Utf8Length(typed_) >= count; });
  return typed_;
}

}  // namespace qv::test
