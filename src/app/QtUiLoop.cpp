#include "app/QtUiLoop.h"

#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace qv::app {

namespace {

// One sent call. `state` moves Pending -> Running -> Done on the UI thread, or Pending ->
// Dropped on the sender when its limit passes; both under `mutex`, so a dropped call never runs.
struct SentTask {
  enum class State { kPending, kRunning, kDone, kDropped };
  std::mutex mutex;
  std::condition_variable changed;
  State state = State::kPending;
};

}  // namespace

QtUiLoop::QtUiLoop(std::function<void(const std::string&)> onError)
    : onError_(std::move(onError)) {}

QtUiLoop::~QtUiLoop() = default;

void QtUiLoop::RunGuarded(const std::function<void()>& fn) const {
  try {
    fn();
  } catch (const std::exception& e) {
    onError_(e.what());
  }
}

void QtUiLoop::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(
      &receiver_, [this, fn = std::move(fn)] { RunGuarded(fn); }, Qt::QueuedConnection);
}

bool QtUiLoop::Send(std::function<void()> fn, std::chrono::milliseconds limit) {
  if (IsUiThread()) {
    RunGuarded(fn);
    return true;
  }
  auto task = std::make_shared<SentTask>();
  // The sender waits until the task is Done or Dropped, so `fn` may stay on its stack.
  QMetaObject::invokeMethod(
      &receiver_,
      [this, task, &fn] {
        {
          std::lock_guard lock(task->mutex);
          if (task->state != SentTask::State::kPending) return;
          task->state = SentTask::State::kRunning;
        }
        RunGuarded(fn);
        {
          std::lock_guard lock(task->mutex);
          task->state = SentTask::State::kDone;
        }
        task->changed.notify_all();
      },
      Qt::QueuedConnection);

  std::unique_lock lock(task->mutex);
  const bool started = task->changed.wait_for(
      lock, limit, [&] { return task->state != SentTask::State::kPending; });
  if (!started) {
    task->state = SentTask::State::kDropped;
    return false;
  }
  task->changed.wait(lock, [&] { return task->state == SentTask::State::kDone; });
  return true;
}

bool QtUiLoop::IsUiThread() const { return QThread::currentThread() == receiver_.thread(); }

}  // namespace qv::app
