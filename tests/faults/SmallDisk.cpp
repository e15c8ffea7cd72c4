#include "SmallDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace qv::test {
namespace {

std::string& Reason() {
  static std::string reason;
  return reason;
}

constexpr const char* kFiller = "filler";

}  // namespace

const std::string& SmallDisk::Why() { return Reason(); }

std::unique_ptr<SmallDisk> SmallDisk::Make(size_t bytes) {
  std::string dir = (std::filesystem::temp_directory_path() / "qv-disk-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr)
    throw std::runtime_error("mkdtemp: " + std::string(strerror(errno)));
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (mount("qv-small-disk", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    Reason() = "no tmpfs mount for tests here: " + std::string(strerror(errno));
    rmdir(dir.c_str());
    return nullptr;
  }
  return std::unique_ptr<SmallDisk>(new SmallDisk(dir, options));
}

SmallDisk::SmallDisk(std::filesystem::path path, std::string options)
    : path_(std::move(path)), options_(std::move(options)) {}

SmallDisk::~SmallDisk() {
  umount2(path_.c_str(), MNT_DETACH);
  rmdir(path_.c_str());
}

void SmallDisk::Fill() const {
  const int fd = open((path_ / kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot make the filler: " + std::string(strerror(errno)));
  const std::string block(512, 'f');
  // Large blocks first, then single bytes, so not even one byte of room is left.
  for (size_t size : {block.size(), size_t{1}}) {
    while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  close(fd);
}

void SmallDisk::Free() const { std::filesystem::remove(path_ / kFiller); }

void SmallDisk::SetReadOnly(bool on) const {
  const unsigned long flags = MS_REMOUNT | (on ? MS_RDONLY : 0);
  if (mount("qv-small-disk", path_.c_str(), "tmpfs", flags, options_.c_str()) != 0) {
    throw std::runtime_error("remount: " + std::string(strerror(errno)));
  }
}

}  // namespace qv::test
