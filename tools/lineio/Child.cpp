#include "lineio/Child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <cstring>
#include <thread>

#include "lineio/RawLine.h"

extern char** environ;

namespace qvtools {

namespace {

int DecodeStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace

Child Child::Start(const std::vector<std::string>& argv, int in, int out, const std::string& cwd,
                   int err) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw LineError("cannot start " + argv[0] + ": " + std::strerror(rc));
  return Child(pid);
}

Child::~Child() {
  if (pid_ > 0 && !status_) Stop();
}

std::optional<int> Child::TryWait() {
  if (status_ || pid_ <= 0) return status_;
  int raw = 0;
  const pid_t r = waitpid(pid_, &raw, WNOHANG);
  if (r == pid_) status_ = DecodeStatus(raw);
  return status_;
}

std::optional<int> Child::WaitFor(Deadline deadline) {
  for (;;) {
    if (TryWait()) return status_;
    if (deadline.Passed()) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int Child::Stop() {
  if (TryWait()) return *status_;
  kill(pid_, SIGTERM);
  if (WaitFor(Deadline::In(std::chrono::milliseconds(500)))) return *status_;
  kill(pid_, SIGKILL);
  int raw = 0;
  while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
  }
  status_ = DecodeStatus(raw);
  return *status_;
}

}  // namespace qvtools
