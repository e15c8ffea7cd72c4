#pragma once
// A UiLoop made of the standard library only, for tests and the command-line tools.
//
//   Run()                     runs tasks on the calling thread (it becomes the UI thread)
//                             until Quit()
//   RunUntil(pred, timeout)   runs tasks until pred() holds or timeout passes; true if it held
//   ProcessPending()          runs the tasks queued so far, then returns
//   Quit()                    makes Run() return; callable from any thread
//
// The thread that first calls Run, RunUntil or ProcessPending is the UI thread, unless
// BindToCurrentThread() named one earlier.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "common/UiLoop.h"

namespace qv {

class StdUiLoop final : public UiLoop {
 public:
  StdUiLoop();
  ~StdUiLoop() override;

  void Post(std::function<void()> fn) override;
  bool Send(std::function<void()> fn, std::chrono::milliseconds limit) override;
  bool IsUiThread() const override;

  void BindToCurrentThread();
  void Run();
  bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
  void ProcessPending();
  void Quit();

 private:
  struct Task;
  bool RunOne(std::unique_lock<std::mutex>& lock);

  // Guarded by mutex_: the queue, the quit flag and the UI thread's id.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Task>> queue_;
  bool quit_ = false;
  std::thread::id uiThread_;
};

}  // namespace qv
