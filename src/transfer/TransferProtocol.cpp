#include "transfer/TransferProtocol.h"

#include <algorithm>

#include "common/Errors.h"
#include "transfer/FileSource.h"
#include "transfer/Framework.h"
#include "transfer/KermitParams.h"
#include "transfer/KermitSender.h"
#include "transfer/KermitWindow.h"

namespace qv {

std::string_view ProtocolName(ProtocolKind type) {
  switch (type) {
    case ProtocolKind::ptNoProtocol:
      return "None";
    case ProtocolKind::ptKermit:
      return "Kermit";
    default:
      return {};
  }
}

std::string_view CheckMethodName(BlockCheckKind method) {
  switch (method) {
    case BlockCheckKind::bcmNone:
      return "No check";
    case BlockCheckKind::bcmChecksum:
      return "Checksum";
    case BlockCheckKind::bcmChecksum2:
      return "Checksum2";
    case BlockCheckKind::bcmCrc16:
      return "Crc16";
    case BlockCheckKind::bcmCrc32:
      return "Crc32";
    case BlockCheckKind::bcmCrcK:
      return "CrcKermit";
  }
  return {};
}

TransferProtocol::TransferProtocol(UiLoop& ui, const Clock& clock)
    : ui_(ui), record_(InitTransferRecord(nullptr, 0)) {
  record_->TickClock = &clock;
  record_->FinishWait = 364;
  record_->Options = 0;
  window_ = std::make_shared<NotifyWindow>(ui_, static_cast<TransferNotifyTarget*>(this));
  SetNotifyWindow(*record_, window_);
}

TransferProtocol::~TransferProtocol() {
  window_->Target = nullptr;  // late notes find nobody
  CancelTransfer();
  // The call that finished the transfer may still be unwinding on the dispatcher thread, after
  // its finish note already reached us; the record must outlive it.
  if (comPort_ != nullptr && comPort_->IsOpen()) comPort_->AwaitEngineCalls();
  RemovePortCallback();
  if (KermitSelected()) KermitDone(*record_);
}

void TransferProtocol::SetComPort(EnginePort* port) {
  if (port == comPort_) return;
  comPort_ = port;
  SetPort(*record_, port);
}

void TransferProtocol::SetProtocolType(ProtocolKind type) {
  if (type == protocolType_) return;
  if (type != ProtocolKind::ptNoProtocol && type != ProtocolKind::ptKermit) {
    throw ECommException(err::kNotSupported);
  }
  if (record_->InProgress != 0) throw ECommException(err::kTransferInProgress);
  if (KermitSelected()) KermitDone(*record_);
  optionsApply_ = true;
  if (type == ProtocolKind::ptKermit) {
    CheckCode(KermitInit(*record_));
    protocolType_ = type;
    ApplyKermitOptions();
  } else {
    record_->ProtocolType = type;
    protocolType_ = type;
  }
}

void TransferProtocol::SetBlockCheckMethod(BlockCheckKind method) {
  if (method == record_->CheckMethod || record_->InProgress != 0 || !KermitSelected()) return;
  // A method Kermit does not have is ignored; the others also choose the check that is sent.
  if (const uint8_t type = CheckTypeOf(method); type != 0) {
    CheckCode(KermitSetCheckType(*record_, type));
  }
}

void TransferProtocol::SetFileMask(std::string_view mask) {
  // The engine reads the mask on its own thread while a transfer runs: it is never changed
  // under it.
  if (record_->InProgress != 0) throw ECommException(err::kTransferInProgress);
  // Paths are kept whole, whatever their length: a mask or a name cut short would list another
  // folder or open another file.
  record_->FileMask = std::string(mask);
}

void TransferProtocol::SetFileName(std::string_view name) {
  if (record_->WorkFileOpen) return;
  record_->PathName = std::string(name);
}

void TransferProtocol::SetOption(uint32_t bit, bool on) {
  record_->Options = on ? (record_->Options | bit) : (record_->Options & ~bit);
}

uint32_t TransferProtocol::KermitMaxLen() const {
  if (!KermitSelected()) return kermitMaxLen_;
  const KermitParams& own = record_->Kermit.OwnParams;
  return own.LongMaxLen != 0 ? own.LongMaxLen : own.MaxLen;
}

void TransferProtocol::ApplyMaxLen() {
  TransferRecord& r = *record_;
  if (kermitMaxLen_ <= kKermitMaxShortLen) {
    CheckCode(KermitSetMaxLen(r, kermitMaxLen_));
    CheckCode(KermitSetLongLen(r, 0));
  } else {
    CheckCode(KermitSetLongLen(r, kermitMaxLen_));
  }
}

void TransferProtocol::ApplyMaxWindows() {
  // One slot is no window at all.
  CheckCode(KermitSetWindows(*record_, kermitMaxWindows_ <= 1 ? 0 : kermitMaxWindows_));
}

void TransferProtocol::ApplyKermitOptions() {
  TransferRecord& r = *record_;
  ApplyMaxLen();
  ApplyMaxWindows();
  CheckCode(KermitSetTurnDelay(r, kermitSwcTurnDelay_));
  CheckCode(KermitSetTimeout(r, static_cast<uint8_t>(kermitTimeoutSecs_)));
  CheckCode(KermitSetPadding(r, kermitPadCharacter_, static_cast<uint8_t>(kermitPadCount_)));
  CheckCode(KermitSetTerminator(r, kermitTerminator_));
  CheckCode(KermitSetCtlPrefix(r, kermitCtlPrefix_));
  CheckCode(KermitSetHibitPrefix(r, kermitHighbitPrefix_));
  CheckCode(KermitSetRepeatPrefix(r, kermitRepeatPrefix_));
}

void TransferProtocol::SetKermitMaxLen(uint32_t v) {
  v = std::min<uint32_t>(v, kKermitMaxLongLen);
  if (!ShouldApply(v != kermitMaxLen_)) return;
  kermitMaxLen_ = v;
  if (KermitSelected()) ApplyMaxLen();
}

void TransferProtocol::SetKermitMaxWindows(uint32_t v) {
  v = std::min<uint32_t>(v, kKermitMaxSlots);
  if (!ShouldApply(v != kermitMaxWindows_)) return;
  kermitMaxWindows_ = v;
  if (KermitSelected()) ApplyMaxWindows();
}

void TransferProtocol::SetKermitSWCTurnDelay(uint32_t v) {
  if (!ShouldApply(v != kermitSwcTurnDelay_)) return;
  kermitSwcTurnDelay_ = v;
  if (KermitSelected()) CheckCode(KermitSetTurnDelay(*record_, v));
}

void TransferProtocol::SetKermitTimeoutSecs(uint32_t v) {
  if (!ShouldApply(v != kermitTimeoutSecs_)) return;
  kermitTimeoutSecs_ = v;
  if (KermitSelected()) CheckCode(KermitSetTimeout(*record_, static_cast<uint8_t>(v)));
}

void TransferProtocol::SetKermitPadCharacter(uint8_t c) {
  if (!ShouldApply(c != kermitPadCharacter_)) return;
  kermitPadCharacter_ = c;
  if (KermitSelected()) {
    CheckCode(KermitSetPadding(*record_, c, static_cast<uint8_t>(kermitPadCount_)));
  }
}

void TransferProtocol::SetKermitPadCount(uint32_t v) {
  if (!ShouldApply(v != kermitPadCount_)) return;
  kermitPadCount_ = v;
  if (KermitSelected()) {
    CheckCode(KermitSetPadding(*record_, kermitPadCharacter_, static_cast<uint8_t>(v)));
  }
}

void TransferProtocol::SetKermitTerminator(uint8_t c) {
  if (!ShouldApply(c != kermitTerminator_)) return;
  kermitTerminator_ = c;
  if (KermitSelected()) CheckCode(KermitSetTerminator(*record_, c));
}

void TransferProtocol::SetKermitCtlPrefix(uint8_t c) {
  if (!ShouldApply(c != kermitCtlPrefix_)) return;
  kermitCtlPrefix_ = c;
  if (KermitSelected()) CheckCode(KermitSetCtlPrefix(*record_, c));
}

void TransferProtocol::SetKermitHighbitPrefix(uint8_t c) {
  if (!ShouldApply(c != kermitHighbitPrefix_)) return;
  kermitHighbitPrefix_ = c;
  if (KermitSelected()) CheckCode(KermitSetHibitPrefix(*record_, c));
}

void TransferProtocol::SetKermitRepeatPrefix(uint8_t c) {
  if (!ShouldApply(c != kermitRepeatPrefix_)) return;
  kermitRepeatPrefix_ = c;
  if (KermitSelected()) CheckCode(KermitSetRepeatPrefix(*record_, c));
}

void TransferProtocol::SetStatusDisplay(TransferStatus* display) {
  if (display == statusDisplay_) return;
  statusDisplay_ = display;
  if (display != nullptr) display->Protocol = this;
}

void TransferProtocol::StartSending() {
  if (protocolType_ == ProtocolKind::ptNoProtocol) return;
  if (comPort_ == nullptr) throw EPortNotAssigned();
  // One record serves one transfer: a second start would tear the running one apart.
  if (record_->InProgress != 0) throw ECommException(err::kTransferInProgress);
  TransferRecord& r = *record_;
  SetPort(r, comPort_);
  RemovePortCallback();
  if (comPort_->IsOpen()) {
    portCallbackId_ = comPort_->AddPortCallback([this](int event) {
      if (event == kPortClosing || event == kPortClosed) CancelTransfer();
    });
    callbackPort_ = comPort_;
  }
  if (lineSpeedPending_) {
    UpdateLineSpeed(r, comPort_->Baud());
    lineSpeedPending_ = false;
  }
  r.NextFile = OnProtocolNextFile ? SendNextFileRequest : NextFileFromMask;
  try {
    StartProtocol(r, protocolType_, KermitPrepare, KermitTransmit);
  } catch (...) {
    StopProtocol(r);  // drop the triggers that were added before the failure
    RemovePortCallback();
    throw;
  }
}

void TransferProtocol::CancelTransfer() {
  if (record_->EntryFunction == nullptr || record_->InProgress == 0) return;
  KermitTransmitRecord(*record_, kCancelMsg, 0);
}

void TransferProtocol::RemovePortCallback() {
  if (callbackPort_ != nullptr) callbackPort_->RemovePortCallback(portCallbackId_);
  callbackPort_ = nullptr;
  portCallbackId_ = -1;
}

std::string_view TransferProtocol::StatusMessage() const {
  return StatusText(record_->ProtocolStatus);
}

int64_t TransferProtocol::BytesTransferred() const { return GetBytesTransferred(*record_); }
int64_t TransferProtocol::BytesRemaining() const { return GetBytesRemaining(*record_); }

int32_t TransferProtocol::KermitWindowsInUse() const {
  return KermitSelected() && !record_->Kermit.WindowBuf.empty() ? SlotsInUse(record_->Kermit) : 0;
}

int32_t TransferProtocol::EstimateTransferSecs(int64_t bytes) const {
  return EstimateSeconds(*record_, bytes);
}

void TransferProtocol::HandleStatus(uint16_t options) {
  if (statusDisplay_ != nullptr) {
    statusDisplay_->UpdateDisplay((options & kStatusFirst) != 0, (options & kStatusLast) != 0);
  }
  if (OnProtocolStatus) OnProtocolStatus(*this, options);
}

void TransferProtocol::HandleLog(uint16_t code) {
  if (OnProtocolLog) OnProtocolLog(*this, code);
}

bool TransferProtocol::HandleNextFile(std::string& name) {
  name.clear();
  if (OnProtocolNextFile) {
    OnProtocolNextFile(*this, name);
  } else {
    NextFileFromMask(*record_, name);
  }
  return !name.empty();
}

void TransferProtocol::HandleFinish(int code) {
  RemovePortCallback();
  if (OnProtocolFinish) OnProtocolFinish(*this, static_cast<int16_t>(code));
}

void TransferProtocol::HandleError(int code) {
  if (OnProtocolError) OnProtocolError(*this, static_cast<int16_t>(code));
}

}  // namespace qv
