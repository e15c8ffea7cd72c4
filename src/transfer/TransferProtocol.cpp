#include "transfer/TransferProtocol.h"

#include <algorithm>

#include "common/Errors.h"
#include "transfer/FileSource.h"
#include "transfer/Framework.h"
#include "transfer/KermitParams.h"
#include "transfer/KermitSender.h"
#include "transfer/KermitWindow.h"

namespace qv {

std::string_view ProtocolName(TProtocolType type) {
  switch (type) {
    case TProtocolType::ptNoProtocol: return "None";
    case TProtocolType::ptKermit: return "Kermit";
    default: return {};
  }
}

std::string_view CheckMethodName(TBlockCheckMethod method) {
  switch (method) {
    case TBlockCheckMethod::bcmNone: return "No check";
    case TBlockCheckMethod::bcmChecksum: return "Checksum";
    case TBlockCheckMethod::bcmChecksum2: return "Checksum2";
    case TBlockCheckMethod::bcmCrc16: return "Crc16";
    case TBlockCheckMethod::bcmCrc32: return "Crc32";
    case TBlockCheckMethod::bcmCrcK: return "CrcKermit";
  }
  return {};
}

TTransferProtocol::TTransferProtocol(UiLoop& ui, const Clock& clock)
    : ui_(ui), record_(InitTransferRecord(nullptr, 0)) {
  record_->TickClock = &clock;
  record_->FinishWait = 364;
  record_->Options = 0;
  window_ = std::make_shared<NotifyWindow>(ui_, static_cast<TransferNotifyTarget*>(this));
  SetNotifyWindow(*record_, window_);
}

TTransferProtocol::~TTransferProtocol() {
  window_->Target = nullptr;  // late notes find nobody
  CancelTransfer();
  // The call that finished the transfer may still be unwinding on the dispatcher thread, after
  // its finish note already reached us; the record must outlive it.
  if (comPort_ != nullptr && comPort_->IsOpen()) comPort_->AwaitEngineCalls();
  RemovePortCallback();
  if (KermitSelected()) KermitDone(*record_);
}

void TTransferProtocol::SetComPort(EnginePort* port) {
  if (port == comPort_) return;
  comPort_ = port;
  SetPort(*record_, port);
}

void TTransferProtocol::SetProtocolType(TProtocolType type) {
  if (type == protocolType_) return;
  if (type != TProtocolType::ptNoProtocol && type != TProtocolType::ptKermit) {
    throw ECommException(err::kNotSupported);
  }
  if (record_->InProgress != 0) throw ECommException(err::kTransferInProgress);
  if (KermitSelected()) KermitDone(*record_);
  optionsApply_ = true;
  if (type == TProtocolType::ptKermit) {
    CheckCode(KermitInit(*record_));
    protocolType_ = type;
    ApplyKermitOptions();
  } else {
    record_->ProtocolType = type;
    protocolType_ = type;
  }
}

void TTransferProtocol::SetBlockCheckMethod(TBlockCheckMethod method) {
  if (method == record_->CheckMethod || record_->InProgress != 0 || !KermitSelected()) return;
  // A method Kermit does not have is ignored; the others also choose the check that is sent.
  if (const uint8_t type = CheckTypeOf(method); type != 0) {
    CheckCode(KermitSetCheckType(*record_, type));
  }
}

void TTransferProtocol::SetFileMask(std::string_view mask) {
  // The engine reads the mask on its own thread while a transfer runs: it is never changed
  // under it.
  if (record_->InProgress != 0) throw ECommException(err::kTransferInProgress);
  // Paths are kept whole, whatever their length: a mask or a name cut short would list another
  // folder or open another file.
  record_->FileMask = std::string(mask);
}

void TTransferProtocol::SetFileName(std::string_view name) {
  if (record_->WorkFileOpen) return;
  record_->PathName = std::string(name);
}

void TTransferProtocol::SetOption(uint32_t bit, bool on) {
  record_->Options = on ? (record_->Options | bit) : (record_->Options & ~bit);
}

uint32_t TTransferProtocol::KermitMaxLen() const {
  if (!KermitSelected()) return kermitMaxLen_;
  const KermitParams& own = record_->Kermit.OwnParams;
  return own.LongMaxLen != 0 ? own.LongMaxLen : own.MaxLen;
}

void TTransferProtocol::ApplyMaxLen() {
  TransferRecord& r = *record_;
  if (kermitMaxLen_ <= kKermitMaxShortLen) {
    CheckCode(KermitSetMaxLen(r, kermitMaxLen_));
    CheckCode(KermitSetLongLen(r, 0));
  } else {
    CheckCode(KermitSetLongLen(r, kermitMaxLen_));
  }
}

void TTransferProtocol::ApplyMaxWindows() {
  // One slot is no window at all.
  CheckCode(KermitSetWindows(*record_, kermitMaxWindows_ <= 1 ? 0 : kermitMaxWindows_));
}

void TTransferProtocol::ApplyKermitOptions() {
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

void TTransferProtocol::SetKermitMaxLen(uint32_t v) {
  v = std::min<uint32_t>(v, kKermitMaxLongLen);
  if (!ShouldApply(v != kermitMaxLen_)) return;
  kermitMaxLen_ = v;
  if (KermitSelected()) ApplyMaxLen();
}

void TTransferProtocol::SetKermitMaxWindows(uint32_t v) {
  v = std::min<uint32_t>(v, kKermitMaxSlots);
  if (!ShouldApply(v != kermitMaxWindows_)) return;
  kermitMaxWindows_ = v;
  if (KermitSelected()) ApplyMaxWindows();
}

void TTransferProtocol::SetKermitSWCTurnDelay(uint32_t v) {
  if (!ShouldApply(v != kermitSwcTurnDelay_)) return;
  kermitSwcTurnDelay_ = v;
  if (KermitSelected()) CheckCode(KermitSetTurnDelay(*record_, v));
}

void TTransferProtocol::SetKermitTimeoutSecs(uint32_t v) {
  if (!ShouldApply(v != kermitTimeoutSecs_)) return;
  kermitTimeoutSecs_ = v;
  if (KermitSelected()) CheckCode(KermitSetTimeout(*record_, static_cast<uint8_t>(v)));
}

void TTransferProtocol::SetKermitPadCharacter(uint8_t c) {
  if (!ShouldApply(c != kermitPadCharacter_)) return;
  kermitPadCharacter_ = c;
  if (KermitSelected()) {
    CheckCode(KermitSetPadding(*record_, c, static_cast<uint8_t>(kermitPadCount_)));
  }
}

void TTransferProtocol::SetKermitPadCount(uint32_t v) {
  if (!ShouldApply(v != kermitPadCount_)) return;
  kermitPadCount_ = v;
  if (KermitSelected()) {
    CheckCode(KermitSetPadding(*record_, kermitPadCharacter_, static_cast<uint8_t>(v)));
  }
}

void TTransferProtocol::SetKermitTerminator(uint8_t c) {
  if (!ShouldApply(c != kermitTerminator_)) return;
  kermitTerminator_ = c;
  if (KermitSelected()) CheckCode(KermitSetTerminator(*record_, c));
}

void TTransferProtocol::SetKermitCtlPrefix(uint8_t c) {
  if (!ShouldApply(c != kermitCtlPrefix_)) return;
  kermitCtlPrefix_ = c;
  if (KermitSelected()) CheckCode(KermitSetCtlPrefix(*record_, c));
}

void TTransferProtocol::SetKermitHighbitPrefix(uint8_t c) {
  if (!ShouldApply(c != kermitHighbitPrefix_)) return;
  kermitHighbitPrefix_ = c;
  if (KermitSelected()) CheckCode(KermitSetHibitPrefix(*record_, c));
}

void TTransferProtocol::SetKermitRepeatPrefix(uint8_t c) {
  if (!ShouldApply(c != kermitRepeatPrefix_)) return;
  kermitRepeatPrefix_ = c;
  if (KermitSelected()) CheckCode(KermitSetRepeatPrefix(*record_, c));
}

void TTransferProtocol::SetStatusDisplay(TAbstractTransferStatus* display) {
  if (display == statusDisplay_) return;
  statusDisplay_ = display;
  if (display != nullptr) display->Protocol = this;
}

void TTransferProtocol::StartSending() {
  if (protocolType_ == TProtocolType::ptNoProtocol) return;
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

void TTransferProtocol::CancelTransfer() {
  if (record_->EntryFunction == nullptr || record_->InProgress == 0) return;
  KermitTransmitRecord(*record_, kCancelMsg, 0);
}

void TTransferProtocol::RemovePortCallback() {
  if (callbackPort_ != nullptr) callbackPort_->RemovePortCallback(portCallbackId_);
  callbackPort_ = nullptr;
  portCallbackId_ = -1;
}

std::string_view TTransferProtocol::StatusMessage() const {
  return StatusText(record_->ProtocolStatus);
}

int64_t TTransferProtocol::BytesTransferred() const { return GetBytesTransferred(*record_); }
int64_t TTransferProtocol::BytesRemaining() const { return GetBytesRemaining(*record_); }

int32_t TTransferProtocol::KermitWindowsInUse() const {
  return KermitSelected() && !record_->Kermit.WindowBuf.empty() ? SlotsInUse(record_->Kermit) : 0;
}

int32_t TTransferProtocol::EstimateTransferSecs(int64_t bytes) const {
  return EstimateSeconds(*record_, bytes);
}

void TTransferProtocol::HandleStatus(uint16_t options) {
  if (statusDisplay_ != nullptr) {
    statusDisplay_->UpdateDisplay((options & kStatusFirst) != 0, (options & kStatusLast) != 0);
  }
  if (OnProtocolStatus) OnProtocolStatus(*this, options);
}

void TTransferProtocol::HandleLog(uint16_t code) {
  if (OnProtocolLog) OnProtocolLog(*this, code);
}

bool TTransferProtocol::HandleNextFile(std::string& name) {
  name.clear();
  if (OnProtocolNextFile) {
    OnProtocolNextFile(*this, name);
  } else {
    NextFileFromMask(*record_, name);
  }
  return !name.empty();
}

void TTransferProtocol::HandleFinish(int code) {
  RemovePortCallback();
  if (OnProtocolFinish) OnProtocolFinish(*this, static_cast<int16_t>(code));
}

void TTransferProtocol::HandleError(int code) {
  if (OnProtocolError) OnProtocolError(*this, static_cast<int16_t>(code));
}

}  // namespace qv
