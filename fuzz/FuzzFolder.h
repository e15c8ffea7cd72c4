#pragma once
// A private folder for the files a fuzz target writes, made once per run and left behind for
// inspection. It lives in /dev/shm when there is one: every run rewrites files thousands of
// times a second, and a disk-backed /tmp would make the disk, not the code, the bottleneck.
//
//   PrivateFolder(tag)   a new folder named qv-fuzz-<tag>-XXXXXX
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "FuzzCheck.h"

namespace qv::fuzz {

inline std::string PrivateFolder(const std::string& tag) {
  const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/qv-fuzz-" + tag + "-XXXXXX";
  FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
  return pattern;
}

}  // namespace qv::fuzz
