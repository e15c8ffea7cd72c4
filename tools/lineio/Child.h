#pragma once
// A peer program started from an argument vector (never through a shell).
//
//   Child::Start(argv, in, out, cwd, err)  posix_spawnp with stdin = in, stdout = out, in folder
//                                     cwd (empty: ours); stderr = err, inherited when -1;
//                                     throws LineError when it cannot start
//   TryWait()                         the exit status once the child has ended, else nothing
//   WaitFor(deadline)                 waits for the end (10 ms steps), nothing at the deadline
//   Stop()                            SIGTERM, a short grace, then SIGKILL; reaps the child
//   the destructor stops a child that still runs
//
// ExitStatus: the exit code, or 128 + signal number for a child ended by a signal.
#include <optional>
#include <string>
#include <vector>

#include "lineio/FdWait.h"

namespace qvtools {

class Child {
 public:
  static Child Start(const std::vector<std::string>& argv, int in, int out, const std::string& cwd,
                     int err = -1);
  Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  Child& operator=(Child&&) = delete;
  Child(const Child&) = delete;
  ~Child();

  std::optional<int> TryWait();
  std::optional<int> WaitFor(Deadline deadline);
  int Stop();
  int Pid() const { return pid_; }

 private:
  explicit Child(int pid) : pid_(pid) {}
  int pid_;
  std::optional<int> status_;
};

}  // namespace qvtools
