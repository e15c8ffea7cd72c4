#include "link/TerminalLink.h"

#include <algorithm>
#include <array>
#include <exception>

#include "common/UiServices.h"
#include "config/AppSettings.h"
#include "link/ConnectionSetup.h"

namespace qv {

TerminalLink::TerminalLink(AppSettings& settings, UiServices& ui, UiLoop& loop, const Clock& clock,
                           KeyboardApi* keyboard, std::string keyboardError)
    : settings_(settings),
      ui_(ui),
      port_(loop, clock),
      transfer_(loop, clock),
      receiver_(*this, ui),
      delivery_(settings, ui, keyboard, std::move(keyboardError)),
      upload_(settings, ui, port_, transfer_, [this] { OpenConnection(); }),
      reconnect_(port_, settings, ui, loop, clock, [this] {
        qv::OpenConnection(port_, settings_, ui_, OpenRequest::kReconnect);
        TellPortState();
      }) {
  ConfigureTransfer(transfer_, port_);
  transfer_.OnProtocolFinish = [this](TransferProtocol&, int errorCode) {
    ShowFailures([&] { OnTransferFinished(errorCode); });
  };
  port_.SetOnTriggerAvail([this](uint16_t count) { OnTriggerAvail(count); });
  // Every open is a new connection, whoever makes it (Connetti, the reopen after an unplug,
  // the upload): a message the old one cut off is never completed by the new one's bytes.
  receiverReset_ = port_.Engine().AddPortCallback([this](int event) {
    if (event == kPortOpening) receiver_.Reset();
  });
  port_.SetOnPortLost([this](int code) {
    ReportPortLost(settings_, ui_, code);
    TellPortState();
    reconnect_.Watch();
  });
}

TerminalLink::~TerminalLink() {
  port_.SetOnTriggerAvail(nullptr);
  port_.SetOnPortLost(nullptr);
  port_.Engine().RemovePortCallback(receiverReset_);
}

void TerminalLink::OpenConnection() {
  reconnect_.Stop();
  qv::OpenConnection(port_, settings_, ui_);
  TellPortState();
  if (!port_.Open()) reconnect_.WatchIfMissing();
}

void TerminalLink::OpenConnectionUnattended() {
  reconnect_.Stop();
  qv::OpenConnection(port_, settings_, ui_);
  TellPortState();
  if (!port_.Open()) reconnect_.Watch();
}

void TerminalLink::CloseConnection() {
  reconnect_.Stop();
  qv::CloseConnection(port_, settings_, ui_);
  TellPortState();
}

void TerminalLink::SetRecordSink(RecordSink* sink) {
  sink_ = sink;
  TellPortState();
}

void TerminalLink::TellPortState() {
  if (sink_) sink_->PortChanged(port_.Open());
}

void TerminalLink::SendFilesToTerminal() { upload_.SendFilesToTerminal(); }

void TerminalLink::OnTransferFinished(int errorCode) { upload_.OnTransferFinished(errorCode); }

void TerminalLink::OnTriggerAvail(uint16_t count) {
  if (handling_) {
    deferred_ = true;
    return;
  }
  handling_ = true;
  HandleEvent(count);
  while (deferred_) {
    deferred_ = false;
    if (port_.Open()) HandleEvent(port_.CharsWaitingForUi());
  }
  handling_ = false;
}

// A failure ends this handling, but what followed it on the line is handled at once, as an
// event of its own, instead of waiting for the next byte to raise one.
void TerminalLink::HandleEvent(size_t count) {
  if (!ShowFailures([&] { ReadIntoReceiver(count); }) && port_.Open() &&
      port_.CharsWaitingForUi() > 0) {
    deferred_ = true;
  }
}

// The dispatch point of an event: whatever escapes the handling is shown, and the program goes
// on with the next event. False when something escaped.
bool TerminalLink::ShowFailures(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& e) {
    ui_.ShowError(e.what());
    return false;
  }
}

void TerminalLink::ReadIntoReceiver(size_t count) {
  // An event's count was taken when it was raised; an earlier handling (an end of transmission
  // discards input) may have consumed some of those characters since.
  count = std::min(count, port_.CharsWaitingForUi());
  // Read in runs that end with a character handed over: each character is still read just
  // before it is handled, as far as anything outside the receiver can tell, so a failure or an
  // end of transmission leaves the rest waiting. One read per character would cost a lock and
  // a call for each byte of a flood.
  std::array<uint8_t, 4096> run;
  while (count > 0) {
    const size_t taken = port_.ReadRun(run.data(), std::min(count, run.size()), kHandOffChars);
    count -= taken;
    for (size_t i = 0; i < taken; ++i) {
      if (receiver_.OnChar(run[i]) == LineProtocol::Next::kEndEvent) return;
    }
  }
}

void TerminalLink::SendText(std::string_view reply) {
  port_.SendText(reply);
  if (sink_ && reply == "k") sink_->Refused();
}

void TerminalLink::DiscardInput() { port_.DiscardInput(); }

// A stored record reaches the sink after its flush and before its "o" (the receiver answers
// once this returns); a typed one after its typing, which followed its "o".
std::optional<std::string> TerminalLink::DeliverData(std::string_view data) {
  std::optional<std::string> failure = delivery_.DeliverData(data);
  if (sink_ && !failure) sink_->Kept(SubstituteChars(settings_, data));
  return failure;
}

void TerminalLink::DeliverReaderString(std::string_view content) {
  delivery_.DeliverReaderString(content);
  if (sink_ && settings_.Modo == kModeReader) {
    sink_->Kept(DecorateReaderString(settings_, content));
  }
}

}  // namespace qv
