#pragma once
// A folder deep enough that its path is at least `length` characters: nested folders of 100
// characters at most (each name well inside every system's limit of 255) inside a TempDir,
// the last one named `leaf` when given. Made and removed with the system's own calls
// (PathFiles.h), everything in it included, since the TempDir's own clean-up cannot reach
// below the classic 260-character limit on Windows.
//
//   Path()        the folder, UTF-8, with the platform's separators and no final one
//   File(name)    Path() + separator + name
#include <string>
#include <string_view>

#include "support/TempDir.h"

namespace qv::test {

class DeepFolder {
 public:
  DeepFolder(const TempDir& base, size_t length, std::string_view leaf = {});
  ~DeepFolder();
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const;

 private:
  std::string top_;  // the first folder made, removed with all below it
  std::string path_;
};

}  // namespace qv::test
