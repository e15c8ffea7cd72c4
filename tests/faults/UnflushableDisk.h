#pragma once
// A disk whose writes succeed and whose flush then fails, as a disk that runs out of room or
// breaks under a write cache does: an ext2 file system on a loop device whose backing file
// lies on a SmallDisk. Writes land in the ext2 page cache; once the backing tmpfs is full, the
// write-back a flush starts cannot reach it, and fdatasync reports the error.
//
//   UnflushableDisk::Make()  the mounted file system, or nothing when this machine lets no test
//                            mount one or make a loop device (the reason in Why())
//   Path()                   the mount point
//   Starve()                 fills the backing disk, then takes any room the backing still
//                            finds with a ballast file flushed block by block until a flush
//                            fails: from now on every flush of a newly written block fails
//   ~UnflushableDisk         unmounts (lazily) and lets the loop device go
#include <filesystem>
#include <memory>
#include <string>

#include "SmallDisk.h"

namespace qv::test {

class UnflushableDisk {
 public:
  static std::unique_ptr<UnflushableDisk> Make();
  static const std::string& Why();
  ~UnflushableDisk();
  UnflushableDisk(const UnflushableDisk&) = delete;
  UnflushableDisk& operator=(const UnflushableDisk&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  void Starve() const;

 private:
  UnflushableDisk(std::unique_ptr<SmallDisk> backing, std::filesystem::path path);
  std::unique_ptr<SmallDisk> backing_;
  std::filesystem::path path_;
};

}  // namespace qv::test
