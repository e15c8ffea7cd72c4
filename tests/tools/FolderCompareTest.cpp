#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"
#include "termsim/FolderCompare.h"

namespace {

using qv::test::TempDir;
namespace fs = std::filesystem;

struct Folders {
  TempDir source;
  TempDir received;
};

TEST(FolderCompare, IdenticalFoldersHaveNoProblems) {
  Folders f;
  for (auto* dir : {&f.source, &f.received}) {
    dir->Write("a.txt", "alpha\r\n");
    dir->Write("b.bin", std::string("\0\xFF\x1A", 3));
  }
  // Hidden files and folders are not part of what is sent.
  f.source.Write(".hidden", "x");
  fs::create_directory(f.source.Path() / "sub.dir");
  EXPECT_TRUE(qvtools::CompareFolders(f.source.Path(), f.received.Path()).empty());
}

TEST(FolderCompare, NamesEachKindOfDifference) {
  Folders f;
  f.source.Write("missing.txt", "m");
  f.source.Write("short.bin", "abcdef");
  f.received.Write("short.bin", "abc");
  f.source.Write("changed.txt", "abcdef");
  f.received.Write("changed.txt", "abXdef");
  f.received.Write("extra.txt", "e");
  const auto problems = qvtools::CompareFolders(f.source.Path(), f.received.Path());
  const std::vector<std::string> expected = {
      "changed.txt: received 6 bytes of 6, first difference at offset 2",
      "missing.txt: not received",
      "short.bin: received 3 bytes of 6, first difference at offset 3",
      "extra.txt: received but not in the source folder",
  };
  EXPECT_EQ(problems, expected);
}

}  // namespace
