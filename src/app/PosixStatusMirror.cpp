#include "app/StatusMirror.h"

#include <poll.h>
#include <unistd.h>

#include <string>

namespace qv::app {

void MirrorStatusLine(std::string_view line) {
  pollfd out{STDERR_FILENO, POLLOUT, 0};
  if (poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) return;
  const std::string bytes = std::string(line) + '\n';
  if (write(STDERR_FILENO, bytes.data(), bytes.size()) < 0) {
    // Nowhere to report it: the line is in the pane all the same.
  }
}

}  // namespace qv::app
