#pragma once
// The protocol-independent half of the transfer engine: a protocol runs as a prepare function
// and an entry function driven by the port's dispatcher; the framework owns the triggers,
// the status pacing, the notifications to the component and the end-of-transfer code.
//
//   InitTransferRecord(port, options)   a new record with its initial values and hooks
//   SetPort / SetNotifyWindow           store the value
//   InstallFileHooks(r)                 PrepareReading/ReadBlock/FinishReading -> file source
//   UpdateLineSpeed(r, baud)            CharsPerSecond from the baud and the line's settings
//   StartProtocol(r, type, prep, entry) start a transfer; may raise the port's ECommException
//   StopProtocol(r)                     drop the triggers, unregister, close search and file
//   FinishProtocol(r)                   StopProtocol, settle ErrorCode, post the finish note
//   FindRecord(argument)                the record of the dispatcher named by an argument
//   PaceStatus(r, statusTimerEvent)     the status update of an entry call, at most once per
//                                       StatusInterval ticks
//   ShowFirstStatus / ShowLastStatus    the updates that open and close a transfer
//   ReportError(r, code)                error note to the component, then ErrorCode := code
//   GetBytesTransferred / GetBytesRemaining / EstimateSeconds   figures for the display
//   StatusText(code)                    the text of a protocol status code
//   MapFinishStatus(status)             the error code a final status ends a transfer with
//
// Thread: everything here runs on the thread that holds r.Lock, or on the UI thread while no
// transfer runs (TransferRecord.h). StartProtocol runs on the UI thread and makes the first
// call of the entry function there. Sent notifications block the caller for at most
// kNotifyLimit; the finish note is posted and runs after the entry call has returned.
#include <cstdint>
#include <memory>
#include <string_view>

#include "transfer/TransferRecord.h"

namespace qv {

using PrepareFunction = void (*)(TransferRecord&);

std::unique_ptr<TransferRecord> InitTransferRecord(EnginePort* port, uint32_t options);
void SetPort(TransferRecord& r, EnginePort* port);
void SetNotifyWindow(TransferRecord& r, std::shared_ptr<NotifyWindow> window);
void InstallFileHooks(TransferRecord& r);
void UpdateLineSpeed(TransferRecord& r, int32_t baud);

void StartProtocol(TransferRecord& r, ProtocolKind type, PrepareFunction prepare,
                   EngineHandler entry);
void StopProtocol(TransferRecord& r);
void FinishProtocol(TransferRecord& r);

TransferRecord* FindRecord(uint32_t argument);
bool PaceStatus(TransferRecord& r, bool statusTimerEvent);

void ShowFirstStatus(TransferRecord& r);
void ShowLastStatus(TransferRecord& r);
void ReportError(TransferRecord& r, int32_t code);

int64_t GetBytesTransferred(const TransferRecord& r);
int64_t GetBytesRemaining(const TransferRecord& r);
int32_t EstimateSeconds(const TransferRecord& r, int64_t bytes);

std::string_view StatusText(int32_t code);
int32_t MapFinishStatus(int32_t status);

// The framework's notification senders, installed as the ShowStatus, LogFile and NextFile
// hooks. A next-file request the UI thread does not take within the limit ends the list with
// ErrorCode -6006, so a busy UI never turns unsent files into a successful end.
void SendStatusNote(TransferRecord& r, uint16_t options);
void SendLogNote(TransferRecord& r, uint16_t code);
bool SendNextFileRequest(TransferRecord& r, std::string& name);

}  // namespace qv
