#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <atomic>
#include <thread>

#include "QtApp.h"
#include "app/QtUiLoop.h"

namespace qv::app {
namespace {

using namespace std::chrono_literals;

// How long the Qt event loop of this (UI) thread runs at most for what a test waits for.
constexpr int kPumpLimitMs = 5000;

class QtUiLoopTest : public ::testing::Test {
 protected:
  QtUiLoopTest() { test::QtApp(); }
  std::vector<std::string> errors_;
  QtUiLoop loop_{[this](const std::string& message) { errors_.push_back(message); }};
};

TEST_F(QtUiLoopTest, SendOnTheUiThreadRunsInlineAndPostWaitsForTheLoop) {
  std::string order;
  loop_.Post([&] { order += "posted "; });
  EXPECT_TRUE(loop_.Send([&] { order += "sent "; }, 0ms));
  EXPECT_EQ(order, "sent ");
  EXPECT_TRUE(QTest::qWaitFor([&] { return order == "sent posted "; }, kPumpLimitMs));
  EXPECT_TRUE(loop_.IsUiThread());
}

TEST_F(QtUiLoopTest, SendFromAnotherThreadRunsOnTheUiThreadAndWaitsForTheEnd) {
  std::thread::id ranOn;
  std::atomic<bool> answered{false};
  bool sendResult = false;
  bool senderIsUi = true;
  std::thread sender([&] {
    senderIsUi = loop_.IsUiThread();
    int onSendersStack = 0;
    sendResult = loop_.Send(
        [&] {
          ranOn = std::this_thread::get_id();
          onSendersStack = 42;
        },
        5s);
    EXPECT_EQ(onSendersStack, 42);
    answered = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return answered.load(); }, kPumpLimitMs));
  sender.join();
  EXPECT_TRUE(sendResult);
  EXPECT_FALSE(senderIsUi);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(QtUiLoopTest, ASendNotStartedInTimeIsDroppedForGood) {
  std::atomic<bool> ran{false};
  bool sendResult = true;
  // The UI thread is busy (not pumping) while the sender's limit passes.
  std::thread sender([&] { sendResult = loop_.Send([&] { ran = true; }, 20ms); });
  sender.join();
  EXPECT_FALSE(sendResult);
  bool marker = false;
  loop_.Post([&] { marker = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return marker; }, kPumpLimitMs));
  EXPECT_FALSE(ran);
}

TEST_F(QtUiLoopTest, ASendStartedBeforeItsLimitIsWaitedFor) {
  std::atomic<bool> started{false};
  std::atomic<bool> answered{false};
  bool sendResult = false;
  std::thread sender([&] {
    sendResult = loop_.Send(
        [&] {
          started = true;
          std::this_thread::sleep_for(400ms);  // runs well past the sender's limit
        },
        300ms);
    answered = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return answered.load(); }, kPumpLimitMs));
  sender.join();
  EXPECT_TRUE(started);
  EXPECT_TRUE(sendResult);
}

TEST_F(QtUiLoopTest, AThrowingTaskIsReportedAndTheLoopGoesOn) {
  bool after = false;
  loop_.Post([] { throw std::runtime_error("Unable to write to /x"); });
  loop_.Post([&] { after = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return after; }, kPumpLimitMs));
  EXPECT_TRUE(loop_.Send([] { throw std::runtime_error("inline"); }, 0ms));
  EXPECT_EQ(errors_, (std::vector<std::string>{"Unable to write to /x", "inline"}));
}

}  // namespace
}  // namespace qv::app
