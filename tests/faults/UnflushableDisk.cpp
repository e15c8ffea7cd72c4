#include "UnflushableDisk.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/ToolProcess.h"

namespace qv::test {
namespace {

std::string& Reason() {
  static std::string reason;
  return reason;
}

constexpr size_t kBackingBytes = 1 << 20;
// Sparse, and more room than the backing has: only what is written takes the backing's room.
constexpr size_t kImageBytes = 2 << 20;
// One file-system block per tmpfs page, so a block never written has no room behind it.
constexpr size_t kBlockBytes = 4096;
constexpr int kMaxBallastBlocks = 64;
constexpr int kLoopAttempts = 8;

std::string Failed(const char* what) { return std::string(what) + ": " + strerror(errno); }

// A free loop device bound to `image`, open (its descriptor is returned, the device's name
// put in `device`), or -1 with the reason set. The kernel lets it go when the last holder is
// gone: this descriptor, and the file system once it is mounted and unmounted. A device that
// another test binds between the question and the binding is passed over for the next.
int AttachLoop(const std::string& image, std::string& device) {
  const int backing = open(image.c_str(), O_RDWR | O_CLOEXEC);
  if (backing < 0) {
    Reason() = Failed("cannot open the disk image");
    return -1;
  }
  int loop = -1;
  for (int attempt = 0; attempt < kLoopAttempts && loop < 0; ++attempt) {
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int number = control < 0 ? -1 : ioctl(control, LOOP_CTL_GET_FREE);
    if (control >= 0) close(control);
    if (number < 0) {
      Reason() = Failed("no free loop device here");
      break;
    }
    device = "/dev/loop" + std::to_string(number);
    loop = open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (loop >= 0 && ioctl(loop, LOOP_SET_FD, backing) != 0) {
      Reason() = Failed("cannot bind a loop device");
      close(loop);
      loop = -1;
    }
  }
  close(backing);
  loop_info64 info{};
  info.lo_flags = LO_FLAGS_AUTOCLEAR;
  if (loop >= 0 && ioctl(loop, LOOP_SET_STATUS64, &info) != 0) {
    Reason() = Failed("cannot set up the loop device");
    ioctl(loop, LOOP_CLR_FD);  // bound by this call, so let go by it
    close(loop);
    loop = -1;
  }
  return loop;
}

}  // namespace

const std::string& UnflushableDisk::Why() { return Reason(); }

std::unique_ptr<UnflushableDisk> UnflushableDisk::Make() {
  auto backing = SmallDisk::Make(kBackingBytes);
  if (!backing) {
    Reason() = SmallDisk::Why();
    return nullptr;
  }
  const std::string image = (backing->Path() / "disk.img").string();
  const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const bool sized = fd >= 0 && ftruncate(fd, kImageBytes) == 0;
  if (fd >= 0) close(fd);
  if (!sized) {
    Reason() = Failed("cannot make the disk image");
    return nullptr;
  }
  ToolProcess mkfs({"mke2fs", "-q", "-F", "-t", "ext2", "-b", std::to_string(kBlockBytes), image});
  if (mkfs.Finish(std::chrono::seconds(10)) != 0) {
    Reason() = "mke2fs failed: " + mkfs.Errors();
    return nullptr;
  }
  std::string device;
  const int loop = AttachLoop(image, device);
  if (loop < 0) return nullptr;
  std::filesystem::path path = backing->Path() / "mnt";
  std::filesystem::create_directory(path);
  const bool mounted = mount(device.c_str(), path.c_str(), "ext2", 0, nullptr) == 0;
  if (!mounted) Reason() = Failed("cannot mount the loop device");
  close(loop);  // mounted, the file system holds the device now; else it goes with this close
  if (!mounted) return nullptr;
  return std::unique_ptr<UnflushableDisk>(new UnflushableDisk(std::move(backing), path));
}

UnflushableDisk::UnflushableDisk(std::unique_ptr<SmallDisk> backing, std::filesystem::path path)
    : backing_(std::move(backing)), path_(std::move(path)) {}

void UnflushableDisk::Starve() const {
  backing_->Fill();
  // The tmpfs may still let a page or two through after the filler was refused; the ballast
  // takes them, and stays, so that its blocks are never handed out again.
  const int fd = open((path_ / "ballast").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error(Failed("cannot make the ballast"));
  const std::string block(kBlockBytes, 'b');
  for (int i = 0; i < kMaxBallastBlocks; ++i) {
    if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()) ||
        fdatasync(fd) != 0) {
      break;
    }
  }
  close(fd);
}

UnflushableDisk::~UnflushableDisk() { umount2(path_.c_str(), MNT_DETACH); }

}  // namespace qv::test
