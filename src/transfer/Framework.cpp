#include "transfer/Framework.h"

#include "common/ErrorCodes.h"
#include "transfer/FileSource.h"

namespace qv {

std::unique_ptr<TransferRecord> InitTransferRecord(EnginePort* port, uint32_t options) {
  auto r = std::make_unique<TransferRecord>();
  r->Port = port;
  r->Options = options;
  if (port != nullptr && port->IsOpen()) r->CharsPerSecond = port->GetLineSettings().baud / 10;
  InstallFileHooks(*r);
  r->ShowStatus = SendStatusNote;
  r->LogFile = SendLogNote;
  r->NextFile = SendNextFileRequest;
  return r;
}

void SetPort(TransferRecord& r, EnginePort* port) { r.Port = port; }

void SetNotifyWindow(TransferRecord& r, std::shared_ptr<NotifyWindow> window) {
  r.Notify = std::move(window);
}

void InstallFileHooks(TransferRecord& r) {
  r.PrepareReading = OpenForReading;
  r.ReadBlock = ReadFileBlock;
  r.FinishReading = CloseReading;
}

void UpdateLineSpeed(TransferRecord& r, int32_t baud) {
  int32_t bitsPerChar = 10;
  if (r.Port != nullptr && r.Port->IsOpen()) {
    const LineSettings line = r.Port->GetLineSettings();
    // Start bit and stop bit around the data bits; a second stop bit is not counted.
    bitsPerChar = line.dataBits + 2 + (line.parity != Parity::pNone ? 1 : 0);
  }
  r.CharsPerSecond = baud / bitsPerChar;
}

void StartProtocol(TransferRecord& r, ProtocolKind type, PrepareFunction prepare,
                   EngineHandler entry) {
  r.ProtocolType = type;
  r.EntryFunction = entry;
  r.FindFirstPending = true;
  if (r.Port == nullptr || !r.Port->IsOpen()) {
    r.ErrorCode = err::kFileNotOpen;
    FinishProtocol(r);
    return;
  }
  EnginePort& port = *r.Port;
  port.SetReceiveThreshold(1);
  r.ReplyTimer = port.NewTimerTrigger();
  r.StatusTimer = port.NewTimerTrigger();
  r.OutFreeTrigger = port.NewStatusTrigger(StatusTriggerKind::OutputFree);
  r.OutUsedTrigger = port.NewStatusTrigger(StatusTriggerKind::OutputUsed);
  r.CarrierTrigger = port.NewStatusTrigger(StatusTriggerKind::ModemStatus);
  port.SetEngineSlot(1, &r);

  prepare(r);
  if (r.ErrorCode != 0) {
    FinishProtocol(r);
    return;
  }
  const uint32_t argument = uint32_t{port.DispatcherHandle()} << 16;
  entry(kFirstCallMsg, 0, argument);
  if (r.ErrorCode != 0) return;  // the protocol has finished in its first step

  port.ArmTimerTrigger(r.StatusTimer, static_cast<int32_t>(r.StatusInterval), true);
  if ((r.Options & option::kAbortNoCarrier) != 0) {
    if (!port.CarrierPresent()) {
      r.ErrorCode = err::kCarrierLost;
      FinishProtocol(r);
      return;
    }
    port.ArmStatusTrigger(r.CarrierTrigger, kModemStatusCarrier, true);
  }
  port.AddEngineHandler(entry);
}

void StopProtocol(TransferRecord& r) {
  for (TriggerHandle* trigger :
       {&r.ReplyTimer, &r.StatusTimer, &r.OutFreeTrigger, &r.OutUsedTrigger, &r.CarrierTrigger}) {
    if (*trigger != 0 && r.Port != nullptr) r.Port->DropTrigger(*trigger);
    *trigger = 0;
  }
  if (r.Port != nullptr && r.Port->IsOpen()) {
    r.Port->RemoveEngineHandler(r.EntryFunction);
    // A dispatcher event already on its way finds no record rather than a finished one.
    r.Port->SetEngineSlot(1, nullptr);
  }
  CloseSearch(r);
  CloseReading(r);
}

int32_t MapFinishStatus(int32_t status) {
  switch (status) {
    case status::kFileRejected:
      return err::kFileRejected;
    case status::kFileSkipped:
      return err::kCantWriteFile;
    case status::kTimeout:
      return err::kFatalTimeout;
    case status::kProtocolError:
      return err::kUnrecoverable;
    case status::kCancelRequested:
      return err::kCancelRequested;
    case status::kSequenceError:
      return err::kSequenceError;
    case status::kCarrierLost:
      return err::kCarrierLost;
    case status::kAborted:
      return err::kProtocolAborted;
    default:
      return err::kOk;
  }
}

namespace {

int DispatchLogKind(ProtocolKind type) {
  switch (type) {
    case ProtocolKind::ptXmodem:
    case ProtocolKind::ptXmodemCRC:
    case ProtocolKind::ptXmodem1K:
    case ProtocolKind::ptXmodem1KG:
      return 12;
    case ProtocolKind::ptYmodem:
    case ProtocolKind::ptYmodemG:
      return 13;
    case ProtocolKind::ptZmodem:
      return 14;
    case ProtocolKind::ptKermit:
      return 15;
    case ProtocolKind::ptAscii:
      return 16;
    default:
      return 0;
  }
}

constexpr int kDispatchLogFinish = 8;

}  // namespace

void FinishProtocol(TransferRecord& r) {
  StopProtocol(r);
  if (r.ErrorCode == 0) r.ErrorCode = MapFinishStatus(r.ProtocolStatus);
  if (r.Port != nullptr && r.Port->IsOpen()) {
    r.Port->AddLogEntry(DispatchLogKind(r.ProtocolType), kDispatchLogFinish,
                        "ErrorCode:" + std::to_string(r.ErrorCode), r.ErrorCode);
  }
  if (r.Notify) {
    const int code = r.ErrorCode;
    r.Notify->Loop.Post([window = r.Notify, code] {
      if (window->Target != nullptr) window->Target->HandleFinish(code);
    });
  }
}

TransferRecord* FindRecord(uint32_t argument) {
  EnginePort* port = FindEnginePort(static_cast<uint16_t>(argument >> 16));
  if (port == nullptr) return nullptr;
  void* record = nullptr;
  if (port->GetEngineSlot(1, record) != 0) return nullptr;
  return static_cast<TransferRecord*>(record);
}

bool PaceStatus(TransferRecord& r, bool statusTimerEvent) {
  if (!r.ForceStatus && !statusTimerEvent) return false;
  int32_t left = 0;
  if (r.Port == nullptr || r.Port->TimerTriggerRemaining(r.StatusTimer, left) != 0) left = 0;
  if (left > 0) return false;
  r.ShowStatus(r, 0);
  if (r.Port != nullptr) {
    r.Port->ArmTimerTrigger(r.StatusTimer, static_cast<int32_t>(r.StatusInterval), true);
  }
  r.ForceStatus = false;
  return true;
}

void ShowFirstStatus(TransferRecord& r) {
  r.ShowStatus(r, r.InProgress == 0 ? kStatusFirst : 0);
  ++r.InProgress;
}

void ShowLastStatus(TransferRecord& r) {
  if (r.InProgress == 0) return;
  const int32_t now = --r.InProgress;
  r.ShowStatus(r, now == 0 ? kStatusLast : 0);
}

void ReportError(TransferRecord& r, int32_t code) {
  if (r.Notify) {
    r.Notify->Loop.Send(
        [window = r.Notify, code] {
          if (window->Target != nullptr) window->Target->HandleError(code);
        },
        kNotifyLimit);
  }
  r.ErrorCode = code;
}

int64_t GetBytesTransferred(const TransferRecord& r) {
  if (r.Port == nullptr) return 0;
  const int64_t queued = r.Port->OutputQueued() & 0xFFFF;
  if (queued < r.BlockLen) return r.BytesTransferred;
  const int64_t inFlight = queued - (queued / r.BlockLen) * r.Overhead;
  const int64_t result = r.BytesTransferred - inFlight;
  return result > 0 ? result : 0;
}

int64_t GetBytesRemaining(const TransferRecord& r) {
  const int64_t left = r.FileSize - GetBytesTransferred(r);
  return left > 0 ? left : 0;
}

int32_t EstimateSeconds(const TransferRecord& r, int64_t bytes) {
  if (bytes == 0) return 0;
  const int64_t blockTime =
      int64_t{r.TurnDelay} * r.CharsPerSecond / 1000 + r.BlockLen + r.Overhead;
  if (blockTime <= 0) return 0;
  const int64_t efficiency = int64_t{r.BlockLen} * 100 / blockTime;
  const int64_t effective = int64_t{r.CharsPerSecond} * efficiency / 100;
  if (effective <= 0) return 0;
  return static_cast<int32_t>(bytes / effective);
}

std::string_view StatusText(int32_t code) {
  const bool hasText = (code >= status::kOk && code <= 4723) || code == status::kAborted;
  return hasText ? ErrorText(code) : std::string_view{};
}

void SendStatusNote(TransferRecord& r, uint16_t options) {
  if (!r.Notify) return;
  r.Notify->Loop.Send(
      [window = r.Notify, options] {
        if (window->Target != nullptr) window->Target->HandleStatus(options);
      },
      kNotifyLimit);
}

void SendLogNote(TransferRecord& r, uint16_t code) {
  if (!r.Notify) return;
  r.Notify->Loop.Send(
      [window = r.Notify, code] {
        if (window->Target != nullptr) window->Target->HandleLog(code);
      },
      kNotifyLimit);
}

bool SendNextFileRequest(TransferRecord& r, std::string& name) {
  name.clear();
  if (!r.Notify) return false;
  bool found = false;
  const bool delivered = r.Notify->Loop.Send(
      [window = r.Notify, &name, &found] {
        if (window->Target != nullptr) found = window->Target->HandleNextFile(name);
      },
      kNotifyLimit);
  if (!delivered) {
    r.ErrorCode = err::kFatalTimeout;
    return false;
  }
  if (!found) name.clear();
  return found && !name.empty();
}

}  // namespace qv
