// The file layer at paths the classic Windows calls cannot take: longer than 260 characters,
// and names outside the ANSI code page. Every step the product takes with a data file or an
// upload folder is checked against the system's own view of the folder (support/PathFiles).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/ErrorCodes.h"
#include "common/OsFiles.h"
#include "support/BuildPlatform.h"
#include "support/DeepFolder.h"
#include "support/PathFiles.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

struct Place {
  const char* name;
  size_t length;     // the folder's path is at least this long
  const char* leaf;  // the folder's own name
  const char* file;
};

const Place kPlaces[] = {
    {"path over 300 characters", 300, "", "dati.txt"},
    {"Cyrillic names", 0, "\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5",
     "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt"},
    {"names with \xC3\xA0\xC3\xBC\xE2\x82\xAC", 0, "\xC3\xA0\xC3\xBC\xE2\x82\xAC",
     "\xC3\xA0\xC3\xBC\xE2\x82\xAC dati.txt"},
    {"both, over 300 characters", 300, "Invio \xC3\xA0\xC3\xBC\xE2\x82\xAC",
     "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xE2\x82\xAC.txt"},
};

std::vector<std::string> Listed(const std::string& folder) {
  std::vector<os::FolderEntry> entries;
  EXPECT_EQ(os::ListFiles(
                folder, [](std::string_view) { return true; }, entries),
            0);
  std::vector<std::string> names;
  for (const os::FolderEntry& entry : entries) {
    EXPECT_EQ(entry.code, 0) << entry.name;
    names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A record is appended and flushed, the file is replaced whole, found by the listing and read
// back: the names the system holds are the UTF-8 ones given, and no "?" stands in for a letter.
TEST(FilePaths, StoredReplacedListedAndReadAnywhere) {
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    TempDir base;
    DeepFolder folder(base, place.length, place.leaf);
    ASSERT_GE(folder.Path().size(), place.length);
    const std::string file = folder.File(place.file);

    for (const std::string_view record : {"uno", "due"}) {
      bool created = false;
      const int fd = os::OpenForWriting(file, os::WriteStart::kAppend, &created);
      ASSERT_GE(fd, 0) << ErrorMessage(fd);
      EXPECT_EQ(created, record == "uno");
      EXPECT_EQ(os::WriteAll(fd, record), 0);
      EXPECT_EQ(os::FlushToDisk(fd), 0);
      EXPECT_EQ(close(fd), 0);
    }
    EXPECT_EQ(ReadFileAt(file), "unodue");

    EXPECT_EQ(os::ReplaceFileContents(file, "tre").code, 0);
    EXPECT_EQ(ReadFileAt(file), "tre");
    EXPECT_EQ(os::ReplaceFileContents(folder.File("nuovo.txt"), "quattro").code, 0);
    std::vector<std::string> both = {place.file, "nuovo.txt"};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(NamesAt(folder.Path()), both);  // nothing left beside them by the replacing

    EXPECT_TRUE(os::IsFolder(folder.Path()));
    EXPECT_EQ(Listed(folder.Path()), both);

    os::FileFacts facts;
    const int fd = os::OpenForReading(file, os::ReadShare::kNoWriters, &facts);
    ASSERT_GE(fd, 0) << ErrorMessage(fd);
    EXPECT_EQ(facts.size, 3);
    uint8_t bytes[8] = {};
    EXPECT_EQ(os::ReadAt(fd, bytes, sizeof bytes, 0), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "tre");
    EXPECT_EQ(close(fd), 0);
  }
}

// A long path is normalised before it is handed on whole: "." and ".." parts and forward
// slashes mean what they mean in a short one.
TEST(FilePaths, LongPathsWithDotsAndEitherSeparator) {
  TempDir base;
  DeepFolder folder(base, 300, "fine");
  const std::string odd = folder.Path() + "/./../fine/dati.txt";
  bool created = false;
  const int fd = os::OpenForWriting(odd, os::WriteStart::kAppend, &created);
  ASSERT_GE(fd, 0) << ErrorMessage(fd);
  EXPECT_EQ(os::WriteAll(fd, "x"), 0);
  EXPECT_EQ(close(fd), 0);
  EXPECT_EQ(ReadFileAt(folder.File("dati.txt")), "x");
  EXPECT_EQ(os::ReplaceFileContents(odd, "y").code, 0);
  EXPECT_EQ(ReadFileAt(folder.File("dati.txt")), "y");
  EXPECT_EQ(Listed(folder.Path() + "/."), std::vector<std::string>{"dati.txt"});
}

// Bytes that are no UTF-8 (a cp1252 "à" left in an INI file) name no Windows file: every call
// fails with a text that says so, and nothing is made under a guessed name. On POSIX a name is
// bytes, so the same path is an ordinary file there.
TEST(FilePaths, PathThatIsNoTextFailsWithItsReason) {
  TempDir base;
  const std::string file = base.Path().string() + os::PathSeparator() + "citt\xE0.txt";
  const int fd = os::OpenForWriting(file, os::WriteStart::kAppend);
  if (!kWindowsBuild) {
    ASSERT_GE(fd, 0) << ErrorMessage(fd);
    EXPECT_EQ(close(fd), 0);
    return;
  }
  EXPECT_EQ(fd, err::kInvalidPathText);
  EXPECT_EQ(ErrorMessage(fd), "Percorso non valido: caratteri non riconosciuti");
  const os::ReplaceResult replaced = os::ReplaceFileContents(file, "x");
  EXPECT_EQ(replaced.code, err::kInvalidPathText);
  EXPECT_FALSE(replaced.opened);
  EXPECT_EQ(os::OpenForReading(file, os::ReadShare::kAnyone, nullptr), err::kInvalidPathText);
  std::vector<os::FolderEntry> entries;
  EXPECT_EQ(os::ListFiles(
                file, [](std::string_view) { return true; }, entries),
            err::kInvalidPathText);
  EXPECT_FALSE(os::IsFolder(file));
  EXPECT_TRUE(NamesAt(base.Path().string()).empty());
}

// The terminal is given a file's name in the bytes it has always had: on Windows the program's
// UTF-8 names go back to Windows-1252 for it ("\xE0" for "à"); on POSIX the name is the file
// system's bytes, unchanged.
TEST(FilePaths, TheTerminalGetsNamesInItsOwnBytes) {
  const struct {
    const char* name;
    const char* windows;
  } rows[] = {
      {"dati.txt", "dati.txt"},
      {"\xC3\xA0\xC3\xBC\xE2\x82\xAC.txt", "\xE0\xFC\x80.txt"},
      {"\xD0\x94.txt", "?.txt"},  // Cyrillic has no cp1252 byte
  };
  for (const auto& row : rows) {
    EXPECT_EQ(os::TerminalFileName(row.name), kWindowsBuild ? row.windows : row.name) << row.name;
  }
}

}  // namespace
}  // namespace qv::test
