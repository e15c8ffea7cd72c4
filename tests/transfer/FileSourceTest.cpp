#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/ErrorCodes.h"
#include "support/BuildPlatform.h"
#include "support/DeepFolder.h"
#include "support/PathFiles.h"
#include "support/TempDir.h"
#include "support/WriterHold.h"
#include "transfer/FileSource.h"
#include "transfer/Framework.h"

namespace qv::test {
namespace {

std::unique_ptr<TransferRecord> NewRecord(const std::string& mask) {
  auto r = InitTransferRecord(nullptr, 0);
  r->FileMask = mask;
  r->FindFirstPending = true;
  return r;
}

std::vector<std::string> ListAll(TransferRecord& r) {
  std::vector<std::string> names;
  std::string name;
  while (NextFileFromMask(r, name)) names.push_back(name);
  return names;
}

TEST(FileMask, SplitsAtTheLastSlash) {
  struct Case {
    const char* mask;
    const char* folder;
    const char* prefix;
    const char* pattern;
  };
  for (const Case c : {Case{"*.*", ".", "", "*.*"}, Case{"/*.*", "/", "/", "*.*"},
                       Case{"/data/out/*.*", "/data/out", "/data/out/", "*.*"},
                       Case{"out/*.txt", "out", "out/", "*.txt"},
                       Case{"/data/Dati*.*", "/data", "/data/", "Dati*.*"}}) {
    const MaskParts p = SplitMask(c.mask);
    EXPECT_EQ(p.Folder, c.folder) << c.mask;
    EXPECT_EQ(p.Prefix, c.prefix) << c.mask;
    EXPECT_EQ(p.Pattern, c.pattern) << c.mask;
  }
  struct Match {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // Windows matches names without regard to case, as its own file dialogs do.
  for (const Match m :
       {Match{"*.*", "README", true}, Match{"*.*", ".hidden", kWindowsBuild},
        Match{"*.*", "a.b.c", true}, Match{"Dati*.*", "Dati", true},
        Match{"Dati*.*", "Dati7.txt", true}, Match{"Dati*.*", "dati.txt", kWindowsBuild},
        Match{"*.txt", "a.txt", true}, Match{"*.txt", "a.dat", false}, Match{"a?c", "abc", true},
        Match{"a?c", "ac", false}}) {
    EXPECT_EQ(MaskMatches(m.pattern, m.name), m.matches) << m.pattern << " " << m.name;
  }
}

TEST(FileMask, ListsRegularFilesOnlyInNameOrder) {
  TempDir dir;
  dir.Write("b.txt", "b");
  dir.Write("a", "a");
  dir.Write("Dati1.txt", "d");
  std::filesystem::create_directory(dir.Path() / "sub.dir");
  auto r = NewRecord(dir.Path().string() + "/*.*");
  const std::string base = dir.Path().string() + "/";
  EXPECT_EQ(ListAll(*r),
            (std::vector<std::string>{base + "Dati1.txt", base + "a", base + "b.txt"}));
  EXPECT_FALSE(r->Searching);
  EXPECT_EQ(r->ErrorCode, 0);

  auto prefixed = NewRecord(dir.Path().string() + "/Dati*.*");
  EXPECT_EQ(ListAll(*prefixed), std::vector<std::string>{base + "Dati1.txt"});
}

// One entry that cannot be examined, or whose name is no text in the locale, must neither stop
// the listing nor hide the good files: the failure met on that entry used to be read as the
// folder's own failure at the end. Names are bytes and come back as they are.
TEST(FileMask, OddEntriesLeaveTheRestOfTheFolder) {
  if (test::kWindowsBuild) GTEST_SKIP() << "dangling links and Latin-1 names are Linux's";
  const char* const before = setlocale(LC_ALL, nullptr);
  const std::string saved = before ? before : "C";
  setlocale(LC_ALL, "C.UTF-8");  // the locale where a Latin-1 name fails to decode
  struct Case {
    const char* name;
    void (*make)(const std::filesystem::path& folder);
    std::vector<std::string> extra;  // files listed besides "a.txt" and "z.txt"
    std::vector<std::string> skipped;
  };
  const Case cases[] = {
      {"dangling link",
       [](const auto& folder) { std::filesystem::create_symlink("gone.txt", folder / "m.txt"); },
       {},
       {"m.txt"}},
      {"link loop",
       [](const auto& folder) { std::filesystem::create_symlink("m.txt", folder / "m.txt"); },
       {},
       {"m.txt"}},
      {"Latin-1 name",
       [](const auto& folder) { WriteFileBytes(folder / "citt\xE0.txt", "c"); },
       {"citt\xE0.txt"},
       {}},
      {"link to a good file",
       [](const auto& folder) { std::filesystem::create_symlink("a.txt", folder / "b.txt"); },
       {"b.txt"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("a.txt", "a");
    dir.Write("z.txt", "z");
    c.make(dir.Path());
    std::vector<std::string> want = {"a.txt", "z.txt"};
    want.insert(want.end(), c.extra.begin(), c.extra.end());
    std::sort(want.begin(), want.end());
    const FolderListing listing = ListFolder(SplitMask(dir.Path().string() + "/*.*"));
    EXPECT_EQ(listing.Error, 0);
    EXPECT_EQ(listing.Names, want);
    std::vector<std::string> skipped;
    for (const SkippedFile& file : listing.Skipped) skipped.push_back(file.Name);
    EXPECT_EQ(skipped, c.skipped);

    auto r = NewRecord(dir.Path().string() + "/*.*");
    std::vector<std::string> paths;
    for (const auto& name : want) paths.push_back(dir.Path().string() + "/" + name);
    EXPECT_EQ(ListAll(*r), paths);
    EXPECT_EQ(r->ErrorCode, 0);
  }
  setlocale(LC_ALL, saved.c_str());
}

// The paths handed to the sender and shown in the log keep the mask's own separators: on
// Windows "C:\...\Invio grande\grande.bin", never a "/" after the folder.
TEST(FileMask, FoundPathsKeepTheMaskSeparators) {
  const std::string named = "\xD0\x94\xC3\xA0\xE2\x82\xAC.txt";  // Cyrillic, "àü€"
  TempDir dir;
  for (const size_t length : {size_t{0}, size_t{300}}) {
    SCOPED_TRACE(length);
    DeepFolder folder(dir, length, "Invio grande");
    WriteFileAt(folder.File("grande.bin"), "x");
    WriteFileAt(folder.File(named), "x");
    auto r = NewRecord(folder.File("*.*"));
    const std::vector<std::string> found = ListAll(*r);
    EXPECT_EQ(found, (std::vector<std::string>{folder.File("grande.bin"), folder.File(named)}));
    for (const std::string& path : found) {
      EXPECT_EQ(path.find(kWindowsBuild ? '/' : '\\'), std::string::npos) << path;
    }
    EXPECT_EQ(r->ErrorCode, 0);
  }
}

TEST(FileMask, SearchFailures) {
  TempDir dir;
  struct Case {
    std::string mask;
    int code;
  };
  for (const Case& c :
       {Case{"", err::kNoSearchMask}, Case{dir.Path().string() + "/*.*", err::kNoMatchingFiles},
        Case{dir.Path().string() + "/missing/*.*", err::kDirectoryNotFound}}) {
    auto r = NewRecord(c.mask);
    std::string name = "x";
    EXPECT_FALSE(NextFileFromMask(*r, name)) << c.mask;
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(r->ErrorCode, c.code) << c.mask;
    EXPECT_FALSE(NextFileFromMask(*r, name)) << c.mask;
  }
}

struct OpenFile {
  OpenFile(TempDir& dir, const std::string& bytes) : r(InitTransferRecord(nullptr, 0)) {
    dir.Write("f.bin", bytes);
    r->PathName = dir.File("f.bin");
    OpenForReading(*r);
  }
  ~OpenFile() { CloseReading(*r); }
  bool Read(int64_t offset, int32_t want, std::string& out) {
    std::vector<uint8_t> block(8192);
    r->FileOffset = offset;
    const bool eof = ReadFileBlock(*r, block.data(), want);
    out.assign(reinterpret_cast<char*>(block.data()), want);
    return eof;
  }
  std::unique_ptr<TransferRecord> r;
};

TEST(FileRead, BlocksAndEndOfFile) {
  TempDir dir;
  struct Case {
    size_t size;
    int64_t offset;
    int32_t want;
    int32_t got;
    bool eof;
  };
  for (const Case c : {Case{0, 0, 1024, 0, true}, Case{1024, 0, 1024, 1024, true},
                       Case{1025, 0, 1024, 1024, false}, Case{1025, 1024, 1024, 1, true},
                       Case{3000, 3000, 1024, 0, true}, Case{3000, 5000, 1024, 0, true},
                       Case{20000, 8000, 1024, 1024, false}, Case{20000, 19900, 1024, 100, true}}) {
    std::string bytes(c.size, '\0');
    for (size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
    OpenFile f(dir, bytes);
    ASSERT_EQ(f.r->ErrorCode, 0);
    EXPECT_EQ(f.r->FileSize, int64_t(c.size));
    std::string out;
    SCOPED_TRACE(std::to_string(c.size) + " at " + std::to_string(c.offset));
    EXPECT_EQ(f.Read(c.offset, c.want, out), c.eof);
    EXPECT_EQ(out.size(), size_t(c.got));
    if (c.got > 0) {
      EXPECT_EQ(out, bytes.substr(c.offset, c.got));
    }
  }
}

TEST(FileRead, StepsBackAndLargeBlocksReturnTheFileBytes) {
  TempDir dir;
  std::string bytes(30000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  OpenFile f(dir, bytes);
  std::string first, again, out;
  f.Read(2048, 1024, first);
  for (int64_t at = 3072; at < 20000; at += 1024) f.Read(at, 1024, out);
  f.Read(2048, 1024, again);
  EXPECT_EQ(again, first);
  EXPECT_EQ(first, bytes.substr(2048, 1024));
  // A large block that runs past data already held near the end of the file.
  f.Read(24000, 1024, out);
  EXPECT_TRUE(f.Read(25000, 8192, out));
  EXPECT_EQ(out, bytes.substr(25000));
}

TEST(FileOpen, FailuresAreReported) {
  TempDir dir;
  auto r = InitTransferRecord(nullptr, 0);
  OpenForReading(*r);
  EXPECT_EQ(r->ErrorCode, err::kFileNotFound);
  r->PathName = dir.File("none");
  OpenForReading(*r);
  EXPECT_EQ(r->ErrorCode, err::kFileNotFound);
  r->PathName = dir.Path().string();
  OpenForReading(*r);
  EXPECT_EQ(r->ErrorCode, err::kFileAccessDenied);

  // A file a writer holds locked fails at once instead of waiting.
  dir.Write("locked", "data");
  auto writer = std::make_optional<test::WriterHold>(dir.File("locked"));
  r->PathName = dir.File("locked");
  OpenForReading(*r);
  EXPECT_EQ(r->ErrorCode, err::kFileAccessDenied);
  EXPECT_FALSE(r->WorkFileOpen);
  writer.reset();
  OpenForReading(*r);
  EXPECT_EQ(r->ErrorCode, 0);
  EXPECT_TRUE(r->WorkFileOpen);
  CloseReading(*r);
  EXPECT_FALSE(r->WorkFileOpen);
}

}  // namespace
}  // namespace qv::test
