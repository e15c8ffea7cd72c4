#include "common/StdUiLoop.h"

#include <algorithm>

namespace qv {

namespace {
constexpr auto kRecheck = std::chrono::milliseconds(2);
}

// A queued call. `state` moves Pending -> Running -> Done, or Pending -> Dropped when a sender
// gives up first; both moves happen under the loop's mutex, so a dropped task never runs.
struct StdUiLoop::Task {
  enum class State { Pending, Running, Done, Dropped };
  std::function<void()> fn;
  State state = State::Pending;
  std::condition_variable done;
};

StdUiLoop::StdUiLoop() = default;

StdUiLoop::~StdUiLoop() = default;

void StdUiLoop::Post(std::function<void()> fn) {
  auto task = std::make_shared<Task>();
  task->fn = std::move(fn);
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_all();
}

bool StdUiLoop::Send(std::function<void()> fn, std::chrono::milliseconds limit) {
  if (IsUiThread()) {
    fn();
    return true;
  }
  auto task = std::make_shared<Task>();
  task->fn = std::move(fn);
  std::unique_lock lock(mutex_);
  queue_.push_back(task);
  wake_.notify_all();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (task->state == Task::State::Pending) {
    if (task->done.wait_until(lock, deadline) == std::cv_status::timeout &&
        task->state == Task::State::Pending) {
      task->state = Task::State::Dropped;
      return false;
    }
  }
  task->done.wait(lock, [&] { return task->state == Task::State::Done; });
  return true;
}

bool StdUiLoop::IsUiThread() const {
  std::lock_guard lock(mutex_);
  return uiThread_ == std::this_thread::get_id();
}

void StdUiLoop::BindToCurrentThread() {
  std::lock_guard lock(mutex_);
  uiThread_ = std::this_thread::get_id();
}

bool StdUiLoop::RunOne(std::unique_lock<std::mutex>& lock) {
  while (!queue_.empty()) {
    auto task = std::move(queue_.front());
    queue_.pop_front();
    if (task->state != Task::State::Pending) continue;
    task->state = Task::State::Running;
    lock.unlock();
    task->fn();
    lock.lock();
    task->state = Task::State::Done;
    task->done.notify_all();
    return true;
  }
  return false;
}

void StdUiLoop::Run() {
  std::unique_lock lock(mutex_);
  if (uiThread_ == std::thread::id{}) uiThread_ = std::this_thread::get_id();
  quit_ = false;
  while (!quit_) {
    if (!RunOne(lock)) wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
  }
}

bool StdUiLoop::RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  if (uiThread_ == std::thread::id{}) uiThread_ = std::this_thread::get_id();
  for (;;) {
    lock.unlock();
    if (pred()) return true;
    lock.lock();
    if (RunOne(lock)) continue;
    if (std::chrono::steady_clock::now() >= deadline) {
      lock.unlock();
      return pred();
    }
    // pred may turn true on another thread without a task to wake us: look again shortly.
    wake_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + kRecheck),
                     [&] { return !queue_.empty(); });
  }
}

void StdUiLoop::ProcessPending() {
  std::unique_lock lock(mutex_);
  if (uiThread_ == std::thread::id{}) uiThread_ = std::this_thread::get_id();
  auto budget = queue_.size();
  while (budget-- > 0 && RunOne(lock)) {
  }
}

void StdUiLoop::Quit() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
}

}  // namespace qv
