#pragma once
// The device watch's sleep and its look at the device: the platform's part of DeviceWatch.
//
//   DeviceWait(path)      ready to look at `path` and to be woken; on Linux it also listens to
//                         device events (DeviceEvents.h)
//   Sleep(timeoutMs)      returns once Wake() was called, a device event came or `timeoutMs`
//                         passed (-1: no limit)
//   Wake()                cuts a Sleep short; any thread
//   Present()             whether the device is there now
//   EventSource()         "udev", "inotify" or "" (the once-a-second look only)
// Thread: Sleep and Present on the watch thread; Wake on any.
#include <memory>
#include <string>

namespace qv {

class DeviceWait {
 public:
  explicit DeviceWait(const std::string& path);
  ~DeviceWait();
  DeviceWait(const DeviceWait&) = delete;
  DeviceWait& operator=(const DeviceWait&) = delete;

  void Sleep(int timeoutMs);
  void Wake();
  bool Present() const;
  const char* EventSource() const;

 private:
  struct Os;  // the platform's handles, defined beside its implementation
  std::unique_ptr<Os> os_;
};

}  // namespace qv
