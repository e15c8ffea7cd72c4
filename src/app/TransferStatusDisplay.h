#pragma once
// TransferStatusDisplay: the transfer component's status display, shown in a
// TransferStatusWindow.
//
//   TransferStatusDisplay(onError, parent)  onError(message) reports a failed "Cancel"
//   UpdateDisplay(first, last)              first: show and fill; last: hide; otherwise refill
//   SetVisible(on)                          shows or hides the window (the upload's own calls)
//   Snapshot()                              the component's values now (Protocol must be set)
//   Window()                                the window (tests, screenshots)
//
// "Cancel" calls the component's CancelTransfer. Thread: UI thread only.
#include <functional>
#include <memory>
#include <string>

#include "app/TransferStatusText.h"
#include "transfer/TransferStatus.h"

class QWidget;

namespace qv::app {

class TransferStatusWindow;

class TransferStatusDisplay final : public TransferStatus {
 public:
  TransferStatusDisplay(std::function<void(const std::string&)> onError, QWidget* parent);
  ~TransferStatusDisplay() override;

  void UpdateDisplay(bool first, bool last) override;
  void SetVisible(bool on);
  TransferFigures Snapshot() const;
  TransferStatusWindow& Window() { return *window_; }

 private:
  void Fill();

  std::unique_ptr<TransferStatusWindow> window_;
};

}  // namespace qv::app
