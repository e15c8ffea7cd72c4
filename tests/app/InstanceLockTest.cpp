#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "app/InstanceLock.h"
#include "support/TempDir.h"

namespace qv::app {
namespace {

TEST(InstanceLock, SecondHolderSeesTheFirstAndTheLockFreesWithIt) {
  test::TempDir dir;
  const std::string path = dir.File("Quorvane Mutex.lock");
  std::optional<InstanceLock> first(std::in_place, path);
  EXPECT_EQ(first->State(), InstanceState::kFirst);
  EXPECT_EQ(InstanceLock(path).State(), InstanceState::kAlreadyRunning);
  first.reset();
  EXPECT_EQ(InstanceLock(path).State(), InstanceState::kFirst);
}

TEST(InstanceLock, AKilledHolderLeavesNoStaleLock) {
  test::TempDir dir;
  const std::string path = dir.File("Quorvane Mutex.lock");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock held(path);
    const char state = held.State() == InstanceState::kFirst ? 'y' : 'n';
    (void)!write(ready[1], &state, 1);
    pause();
    _exit(0);
  }
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  EXPECT_EQ(state, 'y');
  EXPECT_EQ(InstanceLock(path).State(), InstanceState::kAlreadyRunning);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(InstanceLock(path).State(), InstanceState::kFirst);
}

// The lock names its holder, so that whoever comes second can say who has the INI: the
// desktop program (whose window it then calls) or the service (which has none).
TEST(InstanceLock, TheSecondHolderLearnsWhoIsFirst) {
  test::TempDir dir;
  const std::string path = dir.File("Quorvane Mutex.lock");
  for (const InstanceRole role : {InstanceRole::kService, InstanceRole::kDesktop}) {
    std::optional<InstanceLock> first(std::in_place, path, role);
    ASSERT_EQ(first->State(), InstanceState::kFirst);
    EXPECT_FALSE(first->Holder());
    const InstanceLock second(path);
    ASSERT_EQ(second.State(), InstanceState::kAlreadyRunning);
    ASSERT_TRUE(second.Holder());
    EXPECT_EQ(second.Holder()->role, role);
    EXPECT_EQ(second.Holder()->pid, getpid());
  }
  // What an older copy leaves (no line, or another text) names nobody, and a new holder's line
  // replaces it whole, a longer one included.
  for (const char* left : {"", "12345\n", "desktop\n", "service x\n", "kiosk 12345678901\n"}) {
    dir.Write("Quorvane Mutex.lock", left);
    const int older = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(flock(older, LOCK_EX | LOCK_NB), 0);
    const InstanceLock beside(path);
    EXPECT_EQ(beside.State(), InstanceState::kAlreadyRunning);
    EXPECT_FALSE(beside.Holder()) << left;
    close(older);
    const InstanceLock first(path, InstanceRole::kService);
    ASSERT_EQ(first.State(), InstanceState::kFirst);
    const InstanceLock second(path);
    ASSERT_TRUE(second.Holder()) << left;
    EXPECT_EQ(second.Holder()->role, InstanceRole::kService) << left;
  }
}

TEST(InstanceHolder, OnlyAWholeLineNamesAHolder) {
  EXPECT_EQ(InstanceHolder::FromLine("desktop 17\n")->Text(), "the desktop program (PID 17)");
  EXPECT_EQ(InstanceHolder::FromLine("service 4242")->Text(), "the service (PID 4242)");
  for (const char* line : {"", "desktop", "service 12x", "service -3", "desktop  5", "kiosk 5"}) {
    EXPECT_FALSE(InstanceHolder::FromLine(line)) << line;
  }
  const InstanceHolder holder{InstanceRole::kService, 99};
  EXPECT_EQ(InstanceHolder::FromLine(holder.Line())->pid, 99);
}

TEST(InstanceLock, ALockThatCannotBeMadeLetsTheProgramGoOn) {
  EXPECT_EQ(InstanceLock("").State(), InstanceState::kUnchecked);
  EXPECT_EQ(InstanceLock("/nonexistent-folder/Quorvane Mutex.lock").State(),
            InstanceState::kUnchecked);
}

class RuntimeDir : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
  }
  void TearDown() override {
    if (saved_) {
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  std::optional<std::string> saved_;
};

TEST_F(RuntimeDir, LockLivesInTheUsersRuntimeFolder) {
  test::TempDir dir;
  setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  EXPECT_EQ(InstanceLock::DefaultPath(), dir.File("Quorvane Mutex.lock"));
}

// The usual INI keeps today's lock, which an older copy and an installer's "--quit" know; each
// other INI has a lock of its own beside it, so its copy runs beside the usual one.
TEST_F(RuntimeDir, EachNamedIniHasALockOfItsOwn) {
  test::TempDir dir;
  setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  const std::string a = InstanceLock::PathForConfig("/srv/q/lettore.INI");
  const std::string b = InstanceLock::PathForConfig("/srv/q/Lettore.INI");
  EXPECT_TRUE(a.starts_with(dir.File("Quorvane Mutex "))) << a;
  EXPECT_TRUE(a.ends_with(".lock")) << a;
  EXPECT_EQ(a, InstanceLock::PathForConfig("/srv/q/lettore.INI"));
  EXPECT_NE(a, b) << "Linux names files with their letter case";
  EXPECT_NE(a, InstanceLock::DefaultPath());
  EXPECT_EQ(InstanceLock::PathForConfig(""), InstanceLock::DefaultPath());
  const InstanceLock usual(InstanceLock::DefaultPath());
  const InstanceLock first(a);
  EXPECT_EQ(usual.State(), InstanceState::kFirst);
  EXPECT_EQ(first.State(), InstanceState::kFirst);
  EXPECT_EQ(InstanceLock(b).State(), InstanceState::kFirst);
  EXPECT_EQ(InstanceLock(a).State(), InstanceState::kAlreadyRunning);
}

TEST_F(RuntimeDir, WithoutARuntimeFolderThePrivateTmpFolderIsUsed) {
  // A folder of the test's own stands for /tmp: a Quorvane running beside the test holds the
  // real lock.
  test::TempDir tmp;
  const std::string folder = tmp.File("quorvane-" + std::to_string(getuid()));
  const std::string expected = folder + "/Quorvane Mutex.lock";
  for (const char* runtime : {"", "/nonexistent-runtime-folder"}) {
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    EXPECT_EQ(InstanceLock::DefaultPath(tmp.Path()), expected) << runtime;
  }
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(InstanceLock::DefaultPath(tmp.Path()), expected);
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(InstanceLock(expected).State(), InstanceState::kFirst);
}

TEST_F(RuntimeDir, AFolderOfSomebodyElseOrOpenToOthersIsNotUsed) {
  unsetenv("XDG_RUNTIME_DIR");
  test::TempDir tmp;
  const std::string folder = tmp.File("quorvane-" + std::to_string(getuid()));
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  EXPECT_EQ(InstanceLock::DefaultPath(tmp.Path()), "");
}

}  // namespace
}  // namespace qv::app
