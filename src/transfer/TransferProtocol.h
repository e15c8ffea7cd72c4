#pragma once
// TransferProtocol: the component through which the program sends files. It owns one
// transfer record, keeps the protocol options and hands them to the engine, turns the
// engine's notifications into events on the UI thread, starts and cancels transfers and
// drives a status display. Only ptNoProtocol and ptKermit are built.
//
//   TransferProtocol(ui, clock)        the engine's notes run on the thread of the UI loop `ui`
//   SetComPort(port)                   the port's engine operations (ComPort::Engine())
//   SetProtocolType(type)              ptKermit: Kermit part initialised, options applied
//   Set/BlockCheckMethod               Kermit: bcmChecksum, bcmChecksum2, bcmCrcK
//   Set/FileMask, Set/FileName         paths kept whole (any length); the mask cannot be set
//                                      while a transfer runs (-6001)
//   HandshakeRetry/Wait, TransmitTimeout, FinishWait, TurnDelay, Overhead, StatusInterval,
//   IncludeDirectory, AbortNoCarrier, UpcaseFileNames          engine settings
//   Set/Kermit...                      the ten Kermit options, with their limits
//   SetStatusDisplay(display)          the display updated on every status note
//   StartSending()                     starts; -1005 without a port, -6001 while a transfer
//                                      runs; the port's exceptions pass through
//   CancelTransfer()                   asks the running transfer to stop; no effect when idle
//   ProtocolStatus() ... EstimateTransferSecs(n)   read-only values for the status display
//   OnProtocolFinish/Error/Status/Log/NextFile     events, raised on the UI thread
//
// Negative engine results are raised as ECommException. Without OnProtocolNextFile the file
// list comes from FileMask on the engine's own thread, so a busy UI thread (a sleep, a message
// box) can never cut the list short.
// Thread: UI thread only; the engine calls back through the UI loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/Clock.h"
#include "common/EnginePort.h"
#include "common/UiLoop.h"
#include "transfer/Notify.h"
#include "transfer/TransferRecord.h"
#include "transfer/TransferStatus.h"

namespace qv {

class TransferProtocol;

using ProtocolFinishEvent = std::function<void(TransferProtocol& cp, int errorCode)>;
using ProtocolErrorEvent = std::function<void(TransferProtocol& cp, int errorCode)>;
using ProtocolStatusEvent = std::function<void(TransferProtocol& cp, uint16_t options)>;
using ProtocolLogEvent = std::function<void(TransferProtocol& cp, uint16_t log)>;
using ProtocolNextFileEvent = std::function<void(TransferProtocol& cp, std::string& fName)>;

std::string_view ProtocolName(ProtocolKind type);
std::string_view CheckMethodName(BlockCheckKind method);

class TransferProtocol final : private TransferNotifyTarget {
 public:
  explicit TransferProtocol(UiLoop& ui, const Clock& clock = SteadyClock::Instance());
  ~TransferProtocol() override;
  TransferProtocol(const TransferProtocol&) = delete;
  TransferProtocol& operator=(const TransferProtocol&) = delete;

  void SetComPort(EnginePort* port);
  EnginePort* ComPort() const { return comPort_; }
  void SetProtocolType(ProtocolKind type);
  ProtocolKind ProtocolType() const { return protocolType_; }
  void SetBlockCheckMethod(BlockCheckKind method);
  BlockCheckKind BlockCheckMethod() const { return record_->CheckMethod; }
  void SetFileMask(std::string_view mask);
  std::string FileMask() const { return record_->FileMask; }
  void SetFileName(std::string_view name);
  std::string FileName() const { return record_->PathName; }
  // What an internal fault of the last transfer said (its code is -6099); else empty.
  std::string ErrorDetail() const { return record_->ErrorDetail; }

  void SetHandshakeRetry(uint32_t v) { record_->HandshakeRetry = v; }
  uint32_t HandshakeRetry() const { return record_->HandshakeRetry; }
  void SetHandshakeWait(uint32_t ticks) { record_->HandshakeWait = ticks; }
  uint32_t HandshakeWait() const { return record_->HandshakeWait; }
  void SetTransmitTimeout(uint32_t ticks) { record_->TransmitTimeout = ticks; }
  uint32_t TransmitTimeout() const { return record_->TransmitTimeout; }
  void SetFinishWait(uint32_t ticks) { record_->FinishWait = ticks; }
  uint32_t FinishWait() const { return record_->FinishWait; }
  void SetTurnDelay(uint32_t ms) { record_->TurnDelay = ms; }
  uint32_t TurnDelay() const { return record_->TurnDelay; }
  void SetOverhead(uint32_t bytes) { record_->Overhead = bytes; }
  uint32_t Overhead() const { return record_->Overhead; }
  void SetStatusInterval(uint32_t ticks) { record_->StatusInterval = ticks; }
  uint32_t StatusInterval() const { return record_->StatusInterval; }
  void SetIncludeDirectory(bool on) { SetOption(option::kIncludeDirectory, on); }
  bool IncludeDirectory() const { return (record_->Options & option::kIncludeDirectory) != 0; }
  void SetAbortNoCarrier(bool on) { SetOption(option::kAbortNoCarrier, on); }
  bool AbortNoCarrier() const { return (record_->Options & option::kAbortNoCarrier) != 0; }
  void SetUpcaseFileNames(bool on) { record_->UpcaseFileNames = on; }
  bool UpcaseFileNames() const { return record_->UpcaseFileNames; }

  void SetKermitMaxLen(uint32_t v);
  uint32_t KermitMaxLen() const;
  void SetKermitMaxWindows(uint32_t v);
  uint32_t KermitMaxWindows() const { return kermitMaxWindows_; }
  void SetKermitSWCTurnDelay(uint32_t v);
  uint32_t KermitSWCTurnDelay() const { return kermitSwcTurnDelay_; }
  void SetKermitTimeoutSecs(uint32_t v);
  uint32_t KermitTimeoutSecs() const { return kermitTimeoutSecs_; }
  void SetKermitPadCharacter(uint8_t c);
  uint8_t KermitPadCharacter() const { return kermitPadCharacter_; }
  void SetKermitPadCount(uint32_t v);
  uint32_t KermitPadCount() const { return kermitPadCount_; }
  void SetKermitTerminator(uint8_t c);
  uint8_t KermitTerminator() const { return kermitTerminator_; }
  void SetKermitCtlPrefix(uint8_t c);
  uint8_t KermitCtlPrefix() const { return kermitCtlPrefix_; }
  void SetKermitHighbitPrefix(uint8_t c);
  uint8_t KermitHighbitPrefix() const { return kermitHighbitPrefix_; }
  void SetKermitRepeatPrefix(uint8_t c);
  uint8_t KermitRepeatPrefix() const { return kermitRepeatPrefix_; }

  void SetStatusDisplay(TransferStatus* display);
  TransferStatus* StatusDisplay() const { return statusDisplay_; }

  void StartSending();
  void CancelTransfer();

  // Read-only values for the status display.
  int32_t ProtocolStatus() const { return record_->ProtocolStatus; }
  std::string_view StatusMessage() const;
  bool InProgress() const { return record_->InProgress != 0; }
  int64_t FileLength() const { return record_->FileSize; }
  int32_t BlockLength() const { return record_->BlockLen; }
  int64_t BytesTransferred() const;
  int64_t BytesRemaining() const;
  int32_t BlockErrors() const { return record_->BlockErrors; }
  int32_t TotalErrors() const { return record_->TotalErrors; }
  int32_t ElapsedTicks() const { return record_->ElapsedTicks; }
  int32_t ActualBPS() const { return record_->CharsPerSecond * 10; }
  int32_t KermitWindowsInUse() const;
  int32_t EstimateTransferSecs(int64_t bytes) const;

  ProtocolFinishEvent OnProtocolFinish;
  ProtocolErrorEvent OnProtocolError;
  ProtocolStatusEvent OnProtocolStatus;
  ProtocolLogEvent OnProtocolLog;
  ProtocolNextFileEvent OnProtocolNextFile;

 private:
  void HandleStatus(uint16_t options) override;
  void HandleLog(uint16_t code) override;
  bool HandleNextFile(std::string& name) override;
  void HandleFinish(int code) override;
  void HandleError(int code) override;

  void SetOption(uint32_t bit, bool on);
  bool ShouldApply(bool changed) const { return changed || optionsApply_; }
  bool KermitSelected() const { return protocolType_ == ProtocolKind::ptKermit; }
  void ApplyKermitOptions();
  void ApplyMaxLen();
  void ApplyMaxWindows();
  void RemovePortCallback();

  UiLoop& ui_;
  bool lineSpeedPending_ = true;
  bool optionsApply_ = false;
  std::shared_ptr<NotifyWindow> window_;
  EnginePort* comPort_ = nullptr;
  EnginePort* callbackPort_ = nullptr;
  int portCallbackId_ = -1;
  ProtocolKind protocolType_ = ProtocolKind::ptNoProtocol;
  TransferStatus* statusDisplay_ = nullptr;

  uint32_t kermitMaxLen_ = 80;
  uint32_t kermitMaxWindows_ = 0;
  uint32_t kermitSwcTurnDelay_ = 0;
  uint32_t kermitTimeoutSecs_ = 5;
  uint8_t kermitPadCharacter_ = 0;
  uint32_t kermitPadCount_ = 0;
  uint8_t kermitTerminator_ = 13;
  uint8_t kermitCtlPrefix_ = '#';
  uint8_t kermitHighbitPrefix_ = 'Y';
  uint8_t kermitRepeatPrefix_ = '~';

  std::unique_ptr<TransferRecord> record_;
};

}  // namespace qv
