#pragma once
// Other programs that hold a serial device, as Linux shows them, and our own UUCP lock file.
// An open that succeeds beside another reader would split the incoming data between the two
// programs without a word, so the port is refused while any of them is found.
//
//   FindPortHolder(device, lockDir)  the first other program holding the device: the owner of
//                                    a UUCP lock file (lockDir/LCK..name) whose PID is alive,
//                                    else a process with the device open (its /proc/PID/fd);
//                                    nothing when none is seen (processes of other users that
//                                    we may not inspect are not seen, nor, on a pseudo-
//                                    terminal, the program holding its master: it provides
//                                    the line)
//   UucpLockPath(device, lockDir)    lockDir/LCK..ttyS0 for /dev/ttyS0 (LCK..pts_3 for
//                                    /dev/pts/3: a "/" below /dev becomes "_"), for the
//                                    device a link points to
//   TakeUucpLock(device, lockDir)    writes our PID to the lock file, first removing one whose
//                                    PID is dead (a crash left it); the lock file's path, or
//                                    empty when the folder is not writable or another live
//                                    program took the lock meanwhile
//   ReleaseUucpLock(path)            removes the lock file while it holds our PID (nothing for
//                                    an empty path)
//
// Thread: any; no state of its own.
#include <optional>
#include <string>

#include <sys/types.h>

namespace qv {

inline constexpr const char* kUucpLockDir = "/var/lock";

struct PortHolder {
  pid_t pid;
  std::string command;  // its /proc/PID/comm, "?" when it cannot be read
};

std::optional<PortHolder> FindPortHolder(const std::string& device, const std::string& lockDir);
std::string UucpLockPath(const std::string& device, const std::string& lockDir);
std::string TakeUucpLock(const std::string& device, const std::string& lockDir);
void ReleaseUucpLock(const std::string& path);

}  // namespace qv
