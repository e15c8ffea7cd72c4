#pragma once
// The main window's terminal side, without widgets: the serial port PortaSeriale, the line
// protocol's receiver, record delivery and the upload hand-off. It reaches the window only
// through UiServices.
//
//   TerminalLink(settings, ui, loop, clock, keyboard, keyboardError)
//                              keyboard may be null (no keyboard: typing modes say so)
//   PortaSeriale()             the port (the app sets its device map on it)
//   Receiver()                 the line protocol's state, for the window and for tests
//   OpenConnection()           close if open, set the line up, wait 1000 ms, open, log
//   CloseConnection()          close and log, when open
//   SendFilesToTerminal()      the upload hand-off (an end of transmission)
//   UploadRequests()           how many uploads were asked for
//   SetDeviceRoot(path)        where serial devices are listed for the open-failure hint
//
// Port events: each "data available" event reads the waiting characters one at a time into the
// receiver. A failure ends that event's handling and is shown in the standard error box; the
// program goes on. An event that arrives while one is being handled (a message box shown
// during the handling runs a nested event loop) is held back and handled right after, so
// characters are never interleaved, lost or reordered.
//
// Thread: UI thread only; the port's events arrive on it through the UiLoop.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "link/LineProtocol.h"
#include "link/RecordDelivery.h"
#include "link/port/ComPort.h"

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

  TComPort& PortaSeriale() { return port_; }
  const LineProtocol& Receiver() const { return receiver_; }

  void OpenConnection();
  void CloseConnection();
  void SendFilesToTerminal() override;
  int UploadRequests() const { return uploadRequests_; }

  void SetDeviceRoot(std::filesystem::path root) { devRoot_ = std::move(root); }

 private:
  void OnTriggerAvail(uint16_t count);
  void HandleEvent(size_t count);
  void PortaSerialeTriggerAvail(size_t count);

  // LineHooks
  void SendText(std::string_view reply) override;
  void DiscardInput() override;
  void DeliverData(std::string_view data) override;
  void DeliverReaderString(std::string_view content) override;

  AppSettings& settings_;
  UiServices& ui_;
  TComPort port_;
  LineProtocol receiver_;
  RecordDelivery delivery_;
  std::filesystem::path devRoot_ = "/dev";
  bool handling_ = false;   // a port event is being handled
  bool deferred_ = false;   // another one arrived meanwhile
  int uploadRequests_ = 0;
};

}  // namespace qv
