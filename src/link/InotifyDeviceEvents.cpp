#include <sys/inotify.h>
#include <unistd.h>
#include <filesystem>

#include "link/DeviceEvents.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The folder of `path`, or the nearest one above it that exists: /dev/serial/by-id goes away
// with the last adapter, so its parent is watched until it is back.
fs::path NearestExistingFolder(const fs::path& path) {
  std::error_code ec;
  fs::path folder = path.parent_path();
  while (!folder.empty() && !fs::is_directory(folder, ec)) {
    const fs::path up = folder.parent_path();
    if (up == folder) break;
    folder = up;
  }
  return folder.empty() ? fs::path(".") : folder;
}

class InotifyDeviceEvents final : public DeviceEvents {
 public:
  InotifyDeviceEvents(int fd, std::string path) : fd_(fd), path_(std::move(path)) { Rearm(); }
  ~InotifyDeviceEvents() override { close(fd_); }

  int Fd() const override { return fd_; }
  const char* Name() const override { return "inotify"; }

  void Drain() override {
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // The watched folder went away (or was replaced under the same name): watch afresh.
        if (event->mask & IN_IGNORED && event->wd == wd_) wd_ = -1;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    Rearm();
  }

 private:
  // Moves the watch to the nearest existing folder when that changed (a folder on the way was
  // made or removed).
  void Rearm() {
    const fs::path folder = NearestExistingFolder(path_);
    if (wd_ >= 0 && folder == folder_) return;
    if (wd_ >= 0) inotify_rm_watch(fd_, wd_);
    constexpr uint32_t kMask = IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM |
                               IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    wd_ = inotify_add_watch(fd_, folder.c_str(), kMask);
    folder_ = folder;
  }

  int fd_;
  fs::path path_;
  fs::path folder_;
  int wd_ = -1;
};

}  // namespace

std::unique_ptr<DeviceEvents> MakeInotifyDeviceEvents(const std::string& path) {
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<InotifyDeviceEvents>(fd, path);
}

}  // namespace qv
