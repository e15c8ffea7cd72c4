// Other holders of a serial device: UUCP lock files and processes with the device open, and
// the lock file the port takes while it is open.
#include "link/port/PosixPortHolders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "PortTestSupport.h"
#include "lineio/Child.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

std::string HdbLock(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

std::string BinaryLock(pid_t pid) {
  const int value = pid;
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// A PID that no process has: a child that has ended and been reaped.
pid_t DeadPid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// A live process of another program: `sleep`, once it runs as such.
qvtools::Child Sleeper() {
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  auto child = qvtools::Child::Start({"sleep", "30"}, devNull, devNull, "");
  close(devNull);
  const std::string comm = "/proc/" + std::to_string(child.Pid()) + "/comm";
  const auto deadline = qvtools::Deadline::In(5s);
  while (ReadFileBytes(comm) != "sleep\n" && !deadline.Passed()) std::this_thread::sleep_for(5ms);
  return child;
}

TEST(UucpLock, PathNamesTheDeviceBelowDev) {
  EXPECT_EQ(UucpLockPath("/dev/ttyS0", "/var/lock"), "/var/lock/LCK..ttyS0");
  EXPECT_EQ(UucpLockPath("/dev/ttyUSB1", "/l"), "/l/LCK..ttyUSB1");
  PtyPair pty;
  const std::string number = pty.SlavePath().substr(pty.SlavePath().rfind('/') + 1);
  EXPECT_EQ(UucpLockPath(pty.SlavePath(), "/l"), "/l/LCK..pts_" + number);
}

// A lock file names its owner; only a live owner other than us holds the device.
TEST(UucpLock, ALiveOwnerHoldsTheDeviceADeadOneOrWeDoNot) {
  auto sleeper = Sleeper();
  const pid_t live = sleeper.Pid();
  struct Case {
    const char* name;
    std::string content;
    pid_t holder;  // 0: none
  };
  const Case cases[] = {
      {"live owner, text form", HdbLock(live), live},
      {"live owner, binary form", BinaryLock(live), live},
      {"dead owner", HdbLock(DeadPid()), 0},
      {"our own lock", HdbLock(getpid()), 0},
      {"empty file", "", 0},
  };
  PtyPair pty;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFileBytes(UucpLockPath(pty.SlavePath(), dir.Path().string()), c.content);
    const auto holder = FindPortHolder(pty.SlavePath(), dir.Path().string());
    if (c.holder == 0) {
      EXPECT_FALSE(holder.has_value());
      // Free to take: the file now holds our PID, and goes when we let go.
      const std::string taken = TakeUucpLock(pty.SlavePath(), dir.Path().string());
      ASSERT_FALSE(taken.empty());
      EXPECT_EQ(ReadFileBytes(taken), HdbLock(getpid()));
      ReleaseUucpLock(taken);
      EXPECT_FALSE(std::filesystem::exists(taken));
    } else {
      ASSERT_TRUE(holder.has_value());
      EXPECT_EQ(holder->pid, c.holder);
      EXPECT_EQ(holder->command, "sleep");
      EXPECT_EQ(TakeUucpLock(pty.SlavePath(), dir.Path().string()), "");
      EXPECT_EQ(ReadFileBytes(UucpLockPath(pty.SlavePath(), dir.Path().string())), c.content);
    }
  }
}

TEST(UucpLock, ANonWritableFolderMeansNoLockButNoFailure) {
  PtyPair pty;
  EXPECT_EQ(TakeUucpLock(pty.SlavePath(), "/nonexistent-lock-folder"), "");
  EXPECT_FALSE(FindPortHolder(pty.SlavePath(), "/nonexistent-lock-folder").has_value());
}

// A program that merely reads the device, with no lock of any kind, is found through /proc.
TEST(PortHolderScan, AReaderWithoutLocksIsFound) {
  PtyPair pty;
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  auto reader = qvtools::Child::Start({"cat", pty.SlavePath()}, devNull, devNull, "");
  close(devNull);
  std::optional<PortHolder> holder;
  const auto deadline = qvtools::Deadline::In(5s);
  while (!(holder = FindPortHolder(pty.SlavePath(), "/nonexistent-lock-folder")) &&
         !deadline.Passed()) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->pid, reader.Pid());
  EXPECT_EQ(holder->command, "cat");
}

class PortLockTest : public PortFixture {};

// The open port is refused to another reader and tells it so by our lock file, which goes
// with the close; one left by a crashed run is taken over.
TEST_F(PortLockTest, OpenTakesTheLockCloseRemovesItAStaleOneIsTakenOver) {
  const std::string lock = UucpLockPath(pty.SlavePath(), kUucpLockDir);
  const bool lockable = access(kUucpLockDir, W_OK) == 0;
  WriteFileBytes(lock, HdbLock(DeadPid()));  // a crashed run's lock
  OpenPort();
  ASSERT_TRUE(port.Open());
  EXPECT_EQ(std::filesystem::exists(lock) ? ReadFileBytes(lock) : "",
            lockable ? HdbLock(getpid()) : "");
  port.SetOpen(false);
  EXPECT_FALSE(std::filesystem::exists(lock));
}

TEST_F(PortLockTest, ALiveLockRefusesTheOpenWithTheHolderInTheDetail) {
  auto sleeper = Sleeper();
  const std::string lock = UucpLockPath(pty.SlavePath(), kUucpLockDir);
  WriteFileBytes(lock, HdbLock(sleeper.Pid()));
  try {
    OpenPort();
    ADD_FAILURE() << "opened a port another program holds";
  } catch (const ECommException& e) {
    EXPECT_EQ(e.ErrorCode(), err::kFileAccessDenied);
    EXPECT_STREQ(e.what(), "File access denied");
    EXPECT_EQ(e.Detail(),
              "Porta seriale in uso da sleep (PID " + std::to_string(sleeper.Pid()) + ")");
  }
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(ReadFileBytes(lock), HdbLock(sleeper.Pid()));  // not ours to remove
  std::filesystem::remove(lock);
}

}  // namespace
}  // namespace qv::test
