#include <gtest/gtest.h>
#include <signal.h>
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
