#include "support/DeepFolder.h"

#include "common/OsFiles.h"
#include "support/PathFiles.h"

namespace qv::test {
namespace {

constexpr size_t kLevelName = 100;

}  // namespace

DeepFolder::DeepFolder(const TempDir& base, size_t length, std::string_view leaf)
    : path_(base.Path().string()) {
  const char sep = os::PathSeparator();
  // Each level is told apart by its first letter, so a path cut short shows where.
  for (char level = 'a'; path_.size() + (leaf.empty() ? 0 : leaf.size() + 1) < length; ++level) {
    path_ += sep + std::string(1, level) + std::string(kLevelName - 1, 'x');
    MakeFolderAt(path_);
    if (top_.empty()) top_ = path_;
  }
  if (!leaf.empty()) {
    path_ += sep + std::string(leaf);
    MakeFolderAt(path_);
    if (top_.empty()) top_ = path_;
  }
}

DeepFolder::~DeepFolder() {
  if (!top_.empty()) RemoveTreeAt(top_);
}

std::string DeepFolder::File(std::string_view name) const {
  return path_ + os::PathSeparator() + std::string(name);
}

}  // namespace qv::test
