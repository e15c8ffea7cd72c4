// The device watch's wait on Linux: poll() on an eventfd (Wake) and on the device events.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link/DeviceEvents.h"
#include "link/DeviceWait.h"

namespace qv {

struct DeviceWait::Os {
  std::string path;
  std::unique_ptr<DeviceEvents> events;
  int wakeFd = -1;  // eventfd: Wake rings it
};

DeviceWait::DeviceWait(const std::string& path)
    : os_(std::make_unique<Os>(
          Os{path, WatchDeviceEvents(path), eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)})) {}

DeviceWait::~DeviceWait() {
  if (os_->wakeFd >= 0) close(os_->wakeFd);
}

void DeviceWait::Sleep(int timeoutMs) {
  pollfd fds[2] = {{os_->wakeFd, POLLIN, 0}, {os_->events ? os_->events->Fd() : -1, POLLIN, 0}};
  poll(fds, 2, timeoutMs);
  if (fds[0].revents & POLLIN) {
    uint64_t count;
    if (read(os_->wakeFd, &count, sizeof count) < 0) count = 0;
  }
  // Drained on every wake, not only when readable: a folder that could not be watched before
  // is tried again.
  if (os_->events) os_->events->Drain();
}

void DeviceWait::Wake() {
  const uint64_t one = 1;
  if (os_->wakeFd >= 0 && write(os_->wakeFd, &one, sizeof one) < 0) {
    // The counter is full, so the thread is due to wake anyway.
  }
}

bool DeviceWait::Present() const {
  struct stat info {};
  return stat(os_->path.c_str(), &info) == 0;
}

const char* DeviceWait::EventSource() const { return os_->events ? os_->events->Name() : ""; }

}  // namespace qv
