#include "linesim/PtyEnd.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "lineio/RawLine.h"

namespace qvtools {

PtyEnd::PtyEnd(std::string linkPath) : linkPath_(std::move(linkPath)) {
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) ThrowOsError("openpty");
  slavePath_ = name;
  try {
    // Raw from the start: a cooked slave would echo every byte back into the cable.
    SetRaw(slave_, LineSettings{});
    if (fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) ThrowOsError("fcntl");
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    if (!linkPath_.empty()) {
      struct stat st {};
      if (lstat(linkPath_.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
          throw LineError(linkPath_ + " exists and is not a symlink; not replacing it");
        }
        unlink(linkPath_.c_str());
      }
      if (symlink(slavePath_.c_str(), linkPath_.c_str()) != 0) {
        ThrowOsError("cannot make the link " + linkPath_);
      }
    }
  } catch (...) {
    linkPath_.clear();
    close(master_);
    close(slave_);
    throw;
  }
}

PtyEnd::~PtyEnd() {
  // Remove the link only while it is still ours: another cable may have taken the name since.
  char target[256] = {};
  if (!linkPath_.empty() && readlink(linkPath_.c_str(), target, sizeof target - 1) > 0 &&
      slavePath_ == target) {
    unlink(linkPath_.c_str());
  }
  close(master_);
  close(slave_);
}

}  // namespace qvtools
