#pragma once
// The main window's terminal side, without widgets: the serial port, the line protocol's
// receiver, record delivery, the transfer component and the file upload.
// It reaches the window only through UiServices.
//
//   TerminalLink(settings, ui, loop, clock, keyboard, keyboardError)
//                              keyboard may be null (no keyboard: typing modes say so)
//   Port()                     the port (the app sets its device map on it)
//   Receiver()                 the line protocol's state, for the window and for tests
//   OpenConnection()           close if open, set the line up, wait 1000 ms, open, log; a
//                              device found missing is then waited for (AutoReconnect)
//   OpenConnectionUnattended() the same for a line nobody watches (the service): a device that
//                              is there but refused (held by another program, no permission
//                              yet) is tried again as after an unplug, since nobody is there
//                              to press Connetti
//   CloseConnection()          close and log, when open; ends any wait for the device
//   Transfer()                 the transfer component (the app gives it its status display)
//   SendFilesToTerminal()      the upload (the receiver calls it on an end of transmission)
//   OnTransferFinished(code)   the transfer's end: outcome logged, resume command sent
//   SetRecordSink(sink)        who else learns of each record kept or refused and of the port's
//                              state (RecordSink.h); null (the default): nobody
//
// Each open of the port starts the receiver afresh (LineProtocol::Reset), as the port itself
// starts with nothing waiting: nothing the terminal sent before an open is answered after it.
//
// Port events: each "data available" event reads the waiting characters into the receiver, in
// runs that each end with a character it hands over (kHandOffChars), so that character is read
// just before its handling, as if the characters were read one at a time. A failure ends that
// event's handling and is shown in the standard error box; the characters after it are handled
// right away, as the next event. An event that arrives while one is being handled (a message
// box shown during the handling runs a nested event loop) is held back and handled right after, so
// characters are never interleaved, lost or reordered. The transfer's finish event is
// dispatched the same way: a failure in it is shown in the error box.
//
// Thread: UI thread only; the port's events arrive on it through the UiLoop.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "link/AutoReconnect.h"
#include "link/FileUpload.h"
#include "link/LineProtocol.h"
#include "link/RecordDelivery.h"
#include "link/RecordSink.h"
#include "link/port/ComPort.h"
#include "transfer/TransferProtocol.h"

namespace qv {

struct AppSettings;
class UiServices;
class UiLoop;
class Clock;
class KeyboardApi;

class TerminalLink final : private LineHooks {
 public:
  TerminalLink(AppSettings& settings, UiServices& ui, UiLoop& loop, const Clock& clock,
               KeyboardApi* keyboard, std::string keyboardError);
  ~TerminalLink() override;
  TerminalLink(const TerminalLink&) = delete;
  TerminalLink& operator=(const TerminalLink&) = delete;

  ComPort& Port() { return port_; }
  const LineProtocol& Receiver() const { return receiver_; }
  TransferProtocol& Transfer() { return transfer_; }

  void OpenConnection();
  void OpenConnectionUnattended();
  void CloseConnection();
  void SendFilesToTerminal() override;
  void OnTransferFinished(int errorCode);

  void SetRecordSink(RecordSink* sink);

 private:
  void OnTriggerAvail(uint16_t count);
  void HandleEvent(size_t count);
  bool ShowFailures(const std::function<void()>& handler);
  void ReadIntoReceiver(size_t count);
  void TellPortState();

  // LineHooks
  void SendText(std::string_view reply) override;
  void DiscardInput() override;
  DataRoute RouteOfData() override { return delivery_.RouteOfData(); }
  std::optional<std::string> KeyboardMissing() override { return delivery_.KeyboardMissing(); }
  std::optional<std::string> DeliverData(std::string_view data) override;
  void DeliverReaderString(std::string_view content) override;
  bool UploadUnderway() override { return upload_.Underway(); }

  AppSettings& settings_;
  UiServices& ui_;
  ComPort port_;
  TransferProtocol transfer_;
  LineProtocol receiver_;
  RecordDelivery delivery_;
  FileUpload upload_;
  AutoReconnect reconnect_;  // after port_: it reopens it
  RecordSink* sink_ = nullptr;
  int receiverReset_ = 0;  // the port callback that resets the receiver at each open
  bool handling_ = false;  // a port event is being handled
  bool deferred_ = false;  // another one arrived meanwhile
};

}  // namespace qv
