// The device watch's wait on Windows: a condition variable (Wake) and the once-a-second look;
// a COM port is there when the system has a device name for it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <string_view>

#include "common/Win32Paths.h"
#include "link/DeviceWait.h"

namespace qv {

struct DeviceWait::Os {
  std::string path;
  std::mutex mutex;
  std::condition_variable woken;
  bool wake = false;  // guarded by mutex
};

DeviceWait::DeviceWait(const std::string& path) : os_(std::make_unique<Os>()) { os_->path = path; }

DeviceWait::~DeviceWait() = default;

void DeviceWait::Sleep(int timeoutMs) {
  std::unique_lock lock(os_->mutex);
  const auto woken = [this] { return os_->wake; };
  if (timeoutMs < 0) {
    os_->woken.wait(lock, woken);
  } else {
    os_->woken.wait_for(lock, std::chrono::milliseconds(timeoutMs), woken);
  }
  os_->wake = false;
}

void DeviceWait::Wake() {
  {
    std::lock_guard lock(os_->mutex);
    os_->wake = true;
  }
  os_->woken.notify_one();
}

bool DeviceWait::Present() const {
  constexpr std::string_view kDevicePrefix = "\\\\.\\";
  const std::string_view path = os_->path;
  std::wstring wide;
  if (os::WidePath(path, wide) != 0) return false;  // no file goes by a name that is no text
  if (!path.starts_with(kDevicePrefix)) {
    return GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  wchar_t target[512];
  return QueryDosDeviceW(wide.c_str() + kDevicePrefix.size(), target, std::size(target)) != 0;
}

const char* DeviceWait::EventSource() const { return ""; }

}  // namespace qv
