#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <filesystem>

#include "QtApp.h"
#include "app/WindowCall.h"
#include "support/TempDir.h"

namespace qv::app {
namespace {

TEST(WindowCall, TheSocketLivesBesideTheLock) {
  EXPECT_EQ(WindowCallPath("/run/user/1000/Quorvane Mutex.lock"),
            "/run/user/1000/Quorvane Window");
  EXPECT_EQ(WindowCallPath(""), "");
}

// Runs the UI loop until `calls` reaches `count` or two seconds pass.
bool WaitForCalls(const int& calls, int count) {
  QElapsedTimer timer;
  timer.start();
  while (calls < count && timer.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return calls == count;
}

TEST(WindowCall, ASecondStartReachesTheRunningWindowEvenOverAStaleSocket) {
  test::QtApp();
  qv::test::TempDir dir;
  const std::string path = WindowCallPath(dir.File("Quorvane Mutex.lock"));
  EXPECT_FALSE(CallRunningWindow(path)) << "nobody listens yet";

  // A crashed instance leaves its socket file behind.
  const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(stale);
  ASSERT_TRUE(std::filesystem::exists(path));

  int calls = 0;
  const WindowCallListener listener(path, [&calls] { ++calls; });
  ASSERT_TRUE(listener.Listening());
  EXPECT_TRUE(CallRunningWindow(path));
  EXPECT_TRUE(WaitForCalls(calls, 1));
  EXPECT_TRUE(CallRunningWindow(path));
  EXPECT_TRUE(WaitForCalls(calls, 2));
}

}  // namespace
}  // namespace qv::app
