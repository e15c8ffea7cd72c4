#include <fcntl.h>
#include <libudev.h>
#include <unistd.h>

#include "link/DeviceEvents.h"

namespace qv {
namespace {

// The monitor hears of a device once udev has finished with it (node, owner, mode and the
// /dev/serial links made), which is when reopening it can work.
class UdevDeviceEvents final : public DeviceEvents {
 public:
  UdevDeviceEvents(udev* context, udev_monitor* monitor) : udev_(context), monitor_(monitor) {}
  ~UdevDeviceEvents() override {
    udev_monitor_unref(monitor_);
    udev_unref(udev_);
  }

  int Fd() const override { return udev_monitor_get_fd(monitor_); }
  const char* Name() const override { return "udev"; }

  void Drain() override {
    while (udev_device* device = udev_monitor_receive_device(monitor_)) udev_device_unref(device);
  }

 private:
  udev* udev_;
  udev_monitor* monitor_;
};

}  // namespace

std::unique_ptr<DeviceEvents> MakeUdevDeviceEvents() {
  udev* context = udev_new();
  if (!context) return nullptr;
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0) {
    if (monitor) udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  // Drain() reads until nothing is left, which needs a socket that does not block.
  const int fd = udev_monitor_get_fd(monitor);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return std::make_unique<UdevDeviceEvents>(context, monitor);
}

std::unique_ptr<DeviceEvents> WatchDeviceEvents(const std::string& path) {
  // Without a udev daemon (containers) the netlink monitor stays silent; pseudo-terminals and
  // links outside /dev are never announced by udev at all.
  const bool udevAnnounces = path.starts_with("/dev/") && !path.starts_with("/dev/pts/") &&
                             access("/run/udev/control", F_OK) == 0;
  if (udevAnnounces) {
    if (auto events = MakeUdevDeviceEvents()) return events;
  }
  return MakeInotifyDeviceEvents(path);
}

}  // namespace qv
