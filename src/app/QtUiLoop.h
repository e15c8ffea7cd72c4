#pragma once
// UiLoop on Qt's event loop: the thread that constructs it is the UI thread.
//
//   QtUiLoop(onError)   onError(message) receives what a task throws (the standard error box)
//   Post(fn)            queued to the UI thread, like a posted message
//   Send(fn, limit)     inline on the UI thread; from another thread, queued and waited for at
//                       most `limit`: a task not started by then is dropped for good, one
//                       already started is waited for to its end (common/UiLoop.h)
//   IsUiThread()        the calling thread is the one that built the loop
//
// Tasks wait in our own queue under `mutex_`; Qt only carries a wake-up event to the UI
// thread, which then runs what the queue holds. So every hand-over between threads is ordered
// by our mutex, which the thread sanitizer can see (it cannot see inside Qt's own queue).
// A task that throws ends there, like any event handler: its message goes to onError and the
// loop goes on. Thread: Post, Send and IsUiThread from any thread; destroy on the UI thread,
// and tasks still queued then are discarded.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/UiLoop.h"

namespace qv::app {

class QtUiLoop final : public UiLoop {
 public:
  explicit QtUiLoop(std::function<void(const std::string&)> onError);
  ~QtUiLoop() override;

  void Post(std::function<void()> fn) override;
  bool Send(std::function<void()> fn, std::chrono::milliseconds limit) override;
  bool IsUiThread() const override;

 private:
  class Receiver;
  struct Task;

  void Enqueue(std::shared_ptr<Task> task);
  void RunQueued();
  void RunGuarded(const std::function<void()>& fn) const;

  std::function<void(const std::string&)> onError_;
  std::unique_ptr<Receiver> receiver_;  // lives on the UI thread; wake-ups are sent to it
  std::mutex mutex_;                    // guards queue_ and every queued task's state
  std::deque<std::shared_ptr<Task>> queue_;
};

}  // namespace qv::app
