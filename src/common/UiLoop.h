#pragma once
// The user-interface thread as the core sees it.
//
//   Post(fn)          queue fn to run on the UI thread; returns at once (a posted message)
//   Send(fn, limit)   run fn on the UI thread and wait at most `limit` (a sent message)
//   IsUiThread()      true on the thread that runs the loop
//
// Send contract:
//  - called on the UI thread itself, fn runs inline at once (a window's own send does);
//  - otherwise, if the UI thread has not started fn when `limit` passes, fn is dropped for
//    good (it never runs later) and Send returns false. This limit is what breaks the knot of
//    a cancel that waits for the engine's lock while the engine waits in Send, so no
//    implementation may wait without it;
//  - once fn has started, Send waits for it to finish, so fn may safely use the sender's
//    stack; fn must therefore never wait for the sending thread.
// Thread: Post and Send may be called from any thread.
#include <chrono>
#include <functional>

namespace qv {

class UiLoop {
 public:
  virtual ~UiLoop() = default;

  virtual void Post(std::function<void()> fn) = 0;
  virtual bool Send(std::function<void()> fn, std::chrono::milliseconds limit) = 0;
  virtual bool IsUiThread() const = 0;
};

}  // namespace qv
