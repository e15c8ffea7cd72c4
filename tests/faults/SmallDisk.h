#pragma once
// A tiny file system of the test's own, to make a disk full or read-only on purpose. Root can
// write through any file mode, so permissions cannot stand in for either fault; a mount can.
//
//   SmallDisk::Make(bytes)   a tmpfs of that size mounted on a fresh temp folder, or nothing
//                            when this machine lets no test mount (the reason in Why())
//   Path()                   the mount point
//   Fill()                   takes all the room that is left (one filler file)
//   Free()                   gives the filler's room back
//   SetReadOnly(on)          remounts read-only or read-write
//   ~SmallDisk               unmounts (lazily, so a file still open cannot keep it)
#include <filesystem>
#include <memory>
#include <string>

namespace qv::test {

class SmallDisk {
 public:
  static std::unique_ptr<SmallDisk> Make(size_t bytes);
  static const std::string& Why();
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  void Fill() const;
  void Free() const;
  void SetReadOnly(bool on) const;

 private:
  SmallDisk(std::filesystem::path path, std::string options);
  std::filesystem::path path_;
  std::string options_;
};

}  // namespace qv::test
