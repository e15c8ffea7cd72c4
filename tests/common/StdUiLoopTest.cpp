#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/StdUiLoop.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

TEST(StdUiLoop, SendFromTheUiThreadRunsInline) {
  StdUiLoop loop;
  loop.BindToCurrentThread();
  bool ran = false;
  EXPECT_TRUE(loop.Send([&] { ran = true; }, 0ms));
  EXPECT_TRUE(ran);
}

TEST(StdUiLoop, SendFromAnotherThreadRunsOnTheUiThread) {
  StdUiLoop loop;
  loop.BindToCurrentThread();
  std::thread::id ranOn;
  std::atomic<bool> answered{false};
  std::thread sender([&] {
    EXPECT_TRUE(loop.Send([&] { ranOn = std::this_thread::get_id(); }, 5s));
    answered = true;
  });
  EXPECT_TRUE(loop.RunUntil([&] { return answered.load(); }, 5s));
  sender.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(StdUiLoop, UnansweredSendIsDroppedForGood) {
  StdUiLoop loop;
  loop.BindToCurrentThread();
  bool ran = false;
  std::thread sender([&] { EXPECT_FALSE(loop.Send([&] { ran = true; }, 20ms)); });
  sender.join();  // the UI thread was busy: the limit passed
  loop.ProcessPending();
  EXPECT_FALSE(ran);
}

TEST(StdUiLoop, PostedTasksRunInOrder) {
  StdUiLoop loop;
  std::string order;
  loop.Post([&] { order += 'a'; });
  loop.Post([&] { order += 'b'; });
  loop.Post([&] { loop.Quit(); });
  loop.Run();
  EXPECT_EQ(order, "ab");
}

}  // namespace
}  // namespace qv
