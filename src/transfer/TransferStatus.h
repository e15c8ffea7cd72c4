#pragma once
// The abstract side of a transfer status display. A concrete display (the app's window)
// derives from it and shows the protocol's read-only values (TransferProtocol.h).
//
//   UpdateDisplay(first, last)  first: show and fill; last: hide; otherwise refill
//   Protocol                    the component that drives this display, or none
//   Caption, Visible            the display window's caption and visibility
// Thread: UI thread only.
#include <string>

namespace qv {

class TransferProtocol;

class TransferStatus {
 public:
  virtual ~TransferStatus() = default;
  virtual void UpdateDisplay(bool first, bool last) = 0;

  TransferProtocol* Protocol = nullptr;
  std::string Caption = "Protocol Status";
  bool Visible = false;
};

}  // namespace qv
