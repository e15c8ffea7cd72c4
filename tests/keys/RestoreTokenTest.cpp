// The portal's restore token on disk: the user's alone, replaced whole, and only a token is
// ever read back.
#include "keys/RestoreToken.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "support/ScopedVariable.h"
#include "support/TempDir.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

TEST(RestoreToken, IsKeptForTheUserAloneWhateverTheUmask) {
  const test::TempDir dir;
  const std::string path = dir.File("state/quorvane/portal-restore-token");
  const mode_t old = umask(0);
  const bool saved = SaveRestoreToken(path, "abc-123");
  umask(old);
  ASSERT_TRUE(saved);
  struct stat file {
  }, folder{};
  ASSERT_EQ(stat(path.c_str(), &file), 0);
  ASSERT_EQ(stat(dir.File("state/quorvane").c_str(), &folder), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadRestoreToken(path), "abc-123");
  ASSERT_TRUE(SaveRestoreToken(path, "def-456"));
  EXPECT_EQ(ReadRestoreToken(path), "def-456");
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

TEST(RestoreToken, OnlyATokenIsReadBackOrSaved) {
  const test::TempDir dir;
  const struct {
    const char* name;
    std::string content;
    std::string token;
  } cases[] = {
      {"token and newline", "7f3a-19\n", "7f3a-19"},
      {"empty", "", ""},
      {"blank inside", "two words\n", ""},
      {"control bytes", std::string("ab\0cd", 5), ""},
      {"too long", std::string(5000, 'x'), ""},
  };
  for (const auto& c : cases) {
    dir.Write("token", c.content);
    EXPECT_EQ(ReadRestoreToken(dir.File("token")), c.token) << c.name;
  }
  EXPECT_EQ(ReadRestoreToken(dir.File("missing")), "");
  EXPECT_FALSE(SaveRestoreToken(dir.File("t"), "two words"));
  EXPECT_FALSE(SaveRestoreToken(dir.File("t"), ""));
  EXPECT_FALSE(SaveRestoreToken("", "abc"));
}

// Something else than a file at the token's path must never hold the caller (the UI thread,
// and the serial line with it): a FIFO with nobody writing would keep an ordinary open waiting
// for good. It reads as no token, and a save puts a real token file in its place.
TEST(RestoreToken, AFifoInItsPlaceIsIgnoredAtOnce) {
  const test::TempDir dir;
  const std::string path = dir.File("portal-restore-token");
  for (const std::string& fifo : {path, path + ".new"}) ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto read = std::async(std::launch::async, [&path] { return ReadRestoreToken(path); });
  if (read.wait_for(5s) != std::future_status::ready) {
    // Let the blocked open go, so the test can end and say so.
    close(open(path.c_str(), O_WRONLY | O_NONBLOCK));
    FAIL() << "reading the token waited on a FIFO";
  }
  EXPECT_EQ(read.get(), "");
  auto save = std::async(std::launch::async, [&path] { return SaveRestoreToken(path, "t-1"); });
  ASSERT_EQ(save.wait_for(5s), std::future_status::ready) << "saving the token waited on a FIFO";
  EXPECT_TRUE(save.get());
  EXPECT_EQ(ReadRestoreToken(path), "t-1");
}

TEST(RestoreToken, LivesInTheUsersStateFolder) {
  const struct {
    const char* state;
    const char* home;
    std::string path;
  } cases[] = {
      {"/s", "/h", "/s/quorvane/portal-restore-token"},
      {"/s/", nullptr, "/s/quorvane/portal-restore-token"},
      {"relative", "/h", "/h/.local/state/quorvane/portal-restore-token"},
      {nullptr, "/h", "/h/.local/state/quorvane/portal-restore-token"},
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    const test::ScopedVariable state("XDG_STATE_HOME", c.state);
    const test::ScopedVariable home("HOME", c.home);
    EXPECT_EQ(RestoreTokenPath(), c.path);
  }
  // Each INI's copy holds a portal session of its own, with a token of its own.
  const test::ScopedVariable state("XDG_STATE_HOME", "/s");
  EXPECT_EQ(RestoreTokenPath("0123456789abcdef"),
            "/s/quorvane/portal-restore-token-0123456789abcdef");
}

}  // namespace
}  // namespace qv
