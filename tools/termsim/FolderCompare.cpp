#include "termsim/FolderCompare.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

namespace qvtools {

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::vector<std::string> SourceFiles(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.front() != '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> CompareFolders(const fs::path& source, const fs::path& received) {
  std::vector<std::string> problems;
  const auto expected = SourceFiles(source);
  for (const auto& name : expected) {
    if (!fs::is_regular_file(received / name)) {
      problems.push_back(name + ": not received");
      continue;
    }
    const std::string want = ReadAll(source / name);
    const std::string got = ReadAll(received / name);
    if (want != got) {
      const auto diff = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
      problems.push_back(name + ": received " + std::to_string(got.size()) + " bytes of " +
                         std::to_string(want.size()) + ", first difference at offset " +
                         std::to_string(diff.first - want.begin()));
    }
  }
  const std::set<std::string> wanted(expected.begin(), expected.end());
  for (const auto& name : SourceFiles(received)) {
    if (!wanted.count(name)) problems.push_back(name + ": received but not in the source folder");
  }
  return problems;
}

}  // namespace qvtools
