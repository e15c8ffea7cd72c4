#include "app/QuitRunningCopy.h"

#include <thread>

#include "app/InstanceLock.h"
#include "app/WindowCall.h"

namespace qv::app {

namespace {

// The lock has no "released" notice to wait on; it is tried again at this pace.
constexpr std::chrono::milliseconds kLockRetry{50};

InstanceState LockState(const std::string& lockPath) {
  return InstanceLock(lockPath).State();  // taken and dropped again at once when free
}

}  // namespace

QuitOutcome QuitRunningCopy(const std::string& lockPath, const std::string& callPath,
                            std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool asked = false;
  for (;;) {
    switch (LockState(lockPath)) {
      case InstanceState::kFirst:
        return asked ? QuitOutcome::kEnded : QuitOutcome::kNoneRunning;
      case InstanceState::kUnchecked:
        return QuitOutcome::kUnchecked;
      case InstanceState::kAlreadyRunning:
        break;
    }
    // A copy that is still starting holds the lock before it listens: ask again until it does.
    if (!asked) asked = CallRunningWindow(callPath, WindowRequest::kQuit);
    if (std::chrono::steady_clock::now() >= deadline) {
      return asked ? QuitOutcome::kStillRunning : QuitOutcome::kNoAnswer;
    }
    std::this_thread::sleep_for(kLockRetry);
  }
}

CommandLineAnswer QuitAnswer(QuitOutcome outcome, std::chrono::milliseconds limit) {
  const std::string seconds =
      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
  switch (outcome) {
    case QuitOutcome::kEnded:
      return {"", 0, false};
    case QuitOutcome::kNoneRunning:
      return {"quorvane: no running copy to end\n", 1, true};
    case QuitOutcome::kNoAnswer:
      return {"quorvane: a copy runs but did not take the request to end within " + seconds +
                  " s; end it by hand\n",
              3, true};
    case QuitOutcome::kStillRunning:
      return {"quorvane: the running copy did not end within " + seconds + " s; end it by hand\n",
              3, true};
    case QuitOutcome::kUnchecked:
      break;
  }
  return {"quorvane: cannot tell whether a copy runs (the instance lock cannot be made)\n", 3,
          true};
}

}  // namespace qv::app
