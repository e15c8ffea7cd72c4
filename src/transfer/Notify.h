#pragma once
// How the engine reaches the transfer component on the user-interface thread: the
// component's "hidden window". The engine sends status, log, next-file and error
// notifications (each waits at most kNotifyLimit for the UI thread) and posts the finish note.
//
//   TransferNotifyTarget   the component's reactions, called on the UI thread
//   NotifyWindow           the UI loop plus the target; the target is cleared when the
//                          component goes, so a late note finds nobody and is dropped
// Thread: Target is read and cleared on the UI thread only (notes run there).
#include <chrono>
#include <cstdint>
#include <string>

#include "common/UiLoop.h"

namespace qv {

inline constexpr std::chrono::milliseconds kNotifyLimit{1000};

class TransferNotifyTarget {
 public:
  virtual ~TransferNotifyTarget() = default;
  virtual void HandleStatus(uint16_t options) = 0;
  virtual void HandleLog(uint16_t code) = 0;
  // Fills `name` and returns true when there is a next file.
  virtual bool HandleNextFile(std::string& name) = 0;
  virtual void HandleFinish(int code) = 0;
  virtual void HandleError(int code) = 0;
};

struct NotifyWindow {
  explicit NotifyWindow(UiLoop& loop, TransferNotifyTarget* target) : Loop(loop), Target(target) {}
  UiLoop& Loop;
  TransferNotifyTarget* Target;
};

}  // namespace qv
