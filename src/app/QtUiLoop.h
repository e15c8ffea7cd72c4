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
// A task that throws ends there, like any event handler: its message goes to onError and the
// loop goes on. Thread: Post, Send and IsUiThread from any thread; destroy on the UI thread,
// and tasks still queued then are discarded.
#include <QObject>
#include <functional>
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
  void RunGuarded(const std::function<void()>& fn) const;

  // Lives on the UI thread; queued calls are delivered to it.
  QObject receiver_;
  std::function<void(const std::string&)> onError_;
};

}  // namespace qv::app
