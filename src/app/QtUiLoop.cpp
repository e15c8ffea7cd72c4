#include "app/QtUiLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <exception>

namespace qv::app {

namespace {
const auto kWakeUp = static_cast<QEvent::Type>(QEvent::User + 1);
}  // namespace

// Runs the queue when a wake-up arrives; the event itself carries nothing.
class QtUiLoop::Receiver final : public QObject {
 public:
  explicit Receiver(QtUiLoop& loop) : loop_(loop) {}

 protected:
  void customEvent(QEvent*) override { loop_.RunQueued(); }

 private:
  QtUiLoop& loop_;
};

// A queued call. `state` moves Pending -> Running -> Done on the UI thread, or Pending ->
// Dropped when a sender's limit passes first; every move happens under the loop's mutex, so a
// dropped call never runs.
struct QtUiLoop::Task {
  enum class State { kPending, kRunning, kDone, kDropped };
  std::function<void()> fn;
  State state = State::kPending;
  std::condition_variable done;
};

QtUiLoop::QtUiLoop(std::function<void(const std::string&)> onError)
    : onError_(std::move(onError)), receiver_(std::make_unique<Receiver>(*this)) {}

QtUiLoop::~QtUiLoop() = default;

void QtUiLoop::RunGuarded(const std::function<void()>& fn) const {
  try {
    fn();
  } catch (const std::exception& e) {
    onError_(e.what());
  }
}

void QtUiLoop::Enqueue(std::shared_ptr<Task> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  QCoreApplication::postEvent(receiver_.get(), new QEvent(kWakeUp));
}

void QtUiLoop::RunQueued() {
  std::unique_lock lock(mutex_);
  while (!queue_.empty()) {
    std::shared_ptr<Task> task = std::move(queue_.front());
    queue_.pop_front();
    if (task->state != Task::State::kPending) continue;
    task->state = Task::State::kRunning;
    lock.unlock();
    RunGuarded(task->fn);
    lock.lock();
    task->state = Task::State::kDone;
    task->done.notify_all();
  }
}

void QtUiLoop::Post(std::function<void()> fn) {
  auto task = std::make_shared<Task>();
  task->fn = std::move(fn);
  Enqueue(std::move(task));
}

bool QtUiLoop::Send(std::function<void()> fn, std::chrono::milliseconds limit) {
  if (IsUiThread()) {
    RunGuarded(fn);
    return true;
  }
  auto task = std::make_shared<Task>();
  task->fn = std::move(fn);
  Enqueue(task);
  std::unique_lock lock(mutex_);
  const bool started =
      task->done.wait_for(lock, limit, [&] { return task->state != Task::State::kPending; });
  if (!started) {
    task->state = Task::State::kDropped;
    return false;
  }
  task->done.wait(lock, [&] { return task->state == Task::State::kDone; });
  return true;
}

bool QtUiLoop::IsUiThread() const { return QThread::currentThread() == receiver_->thread(); }

}  // namespace qv::app
