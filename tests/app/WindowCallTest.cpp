#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "QtApp.h"
#include "app/WindowCall.h"
#include "support/TempDir.h"

namespace qv::app {
namespace {

TEST(WindowCall, TheSocketLivesBesideTheLock) {
  EXPECT_EQ(WindowCallPath("/run/user/1000/Quorvane Mutex.lock"), "/run/user/1000/Quorvane Window");
  EXPECT_EQ(WindowCallPath(""), "");
  // An INI named on the command line has its own lock, and its own window call with it.
  EXPECT_EQ(WindowCallPath("/run/user/1000/Quorvane Mutex 0123456789abcdef.lock"),
            "/run/user/1000/Quorvane Window 0123456789abcdef");
}

// Runs the UI loop until `calls` holds `count` requests or two seconds pass.
bool WaitForCalls(const std::vector<WindowRequest>& calls, size_t count) {
  // More calls than sent is a fault too, so the count must be exact once the wait ends.
  return QTest::qWaitFor([&] { return calls.size() >= count; }, 2000) && calls.size() == count;
}

TEST(WindowCall, ASecondStartReachesTheRunningWindowEvenOverAStaleSocket) {
  test::QtApp();
  qv::test::TempDir dir;
  const std::string path = WindowCallPath(dir.File("Quorvane Mutex.lock"));
  EXPECT_FALSE(CallRunningWindow(path, WindowRequest::kShow)) << "nobody listens yet";

  // A crashed instance leaves its socket file behind.
  const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(stale);
  ASSERT_TRUE(std::filesystem::exists(path));

  std::vector<WindowRequest> calls;
  const WindowCallListener listener(path,
                                    [&calls](WindowRequest request) { calls.push_back(request); });
  ASSERT_TRUE(listener.Listening());
  EXPECT_TRUE(CallRunningWindow(path, WindowRequest::kShow));
  EXPECT_TRUE(WaitForCalls(calls, 1));
  EXPECT_TRUE(CallRunningWindow(path, WindowRequest::kShow));
  EXPECT_TRUE(WaitForCalls(calls, 2));
  EXPECT_EQ(calls, std::vector<WindowRequest>(2, WindowRequest::kShow));
}

// Each request arrives as itself, also when several callers come before the listener runs:
// an end request taken for a show would leave an installer waiting, a show taken for an end
// would end the program under the user.
TEST(WindowCall, EachRequestArrivesAsItself) {
  test::QtApp();
  qv::test::TempDir dir;
  const std::string path = WindowCallPath(dir.File("Quorvane Mutex.lock"));
  std::vector<WindowRequest> calls;
  const WindowCallListener listener(path,
                                    [&calls](WindowRequest request) { calls.push_back(request); });
  ASSERT_TRUE(listener.Listening());
  const std::vector<WindowRequest> sent = {WindowRequest::kQuit, WindowRequest::kShow,
                                           WindowRequest::kQuit};
  for (const WindowRequest request : sent) EXPECT_TRUE(CallRunningWindow(path, request));
  ASSERT_TRUE(WaitForCalls(calls, sent.size()));
  // Callers that come together may be taken in any order.
  std::vector<WindowRequest> expected = sent;
  std::sort(expected.begin(), expected.end());
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace qv::app
