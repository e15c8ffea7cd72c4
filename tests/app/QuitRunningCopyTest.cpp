#include "app/QuitRunningCopy.h"

#include <gtest/gtest.h>

#include <optional>

#include "QtApp.h"
#include "app/InstanceLock.h"
#include "app/WindowCall.h"
#include "support/TempDir.h"

namespace qv::app {
namespace {

using namespace std::chrono_literals;

// Without a copy that takes the request the answer is never "ended": an installer would go on
// to overwrite files in use. (A copy that does end is the real program's, in ProgramRunTest.)
TEST(QuitRunningCopy, OnlyAnEndedCopyCountsAsEnded) {
  struct Case {
    const char* name;
    bool holder;  // another instance holds the lock (here: this process, through a second open)
    QuitOutcome outcome;
    int exitStatus;
  };
  const Case cases[] = {
      {"nobody runs", false, QuitOutcome::kNoneRunning, 1},
      {"a holder that never listens", true, QuitOutcome::kNoAnswer, 3},
  };
  test::QtApp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qv::test::TempDir dir;
    const std::string lockPath = dir.File("Quorvane Mutex.lock");
    std::optional<InstanceLock> holder;
    if (c.holder) {
      holder.emplace(lockPath);
      ASSERT_EQ(holder->State(), InstanceState::kFirst);
    }
    const QuitOutcome outcome = QuitRunningCopy(lockPath, WindowCallPath(lockPath), 300ms);
    EXPECT_EQ(outcome, c.outcome);
    const CommandLineAnswer answer = QuitAnswer(outcome, 300ms);
    EXPECT_EQ(answer.exitStatus, c.exitStatus);
    EXPECT_TRUE(answer.toStandardError);
    if (holder) {
      EXPECT_EQ(InstanceLock(lockPath).State(), InstanceState::kAlreadyRunning);
    }
  }
}

}  // namespace
}  // namespace qv::app
