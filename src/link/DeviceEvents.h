#pragma once
// A file descriptor that becomes readable when a device may have come or gone, for the device
// watch's poll().
//
//   WatchDeviceEvents(path)   udev's netlink monitor (tty devices) where a udev daemon runs and
//                             `path` lies under /dev outside /dev/pts; inotify on the nearest
//                             existing folder of `path` otherwise (pseudo-terminals, containers,
//                             links made by hand); null when neither can be had
//   Fd()                      what to poll for reading
//   Drain()                   reads the pending events, so that Fd() is quiet again
//   Name()                    "udev" or "inotify"
//
// An event says only "look again": the watch then checks the path itself.
// Thread: one thread at a time (the watch thread); created on another one is fine.
#include <memory>
#include <string>

namespace qv {

class DeviceEvents {
 public:
  virtual ~DeviceEvents() = default;
  virtual int Fd() const = 0;
  virtual void Drain() = 0;
  virtual const char* Name() const = 0;
};

std::unique_ptr<DeviceEvents> MakeUdevDeviceEvents();
std::unique_ptr<DeviceEvents> MakeInotifyDeviceEvents(const std::string& path);
std::unique_ptr<DeviceEvents> WatchDeviceEvents(const std::string& path);

}  // namespace qv
