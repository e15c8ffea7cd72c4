#include "transfer/KermitSender.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "common/ErrorCodes.h"
#include "common/Errors.h"
#include "common/OsFiles.h"
#include "transfer/Framework.h"
#include "transfer/KermitPacket.h"
#include "transfer/KermitParams.h"
#include "transfer/KermitWindow.h"

namespace qv {

namespace {

using S = KermitState;

// What caused a pass. After the first pass of a call every pass looks at the input.
enum class Event { Input, ReplyTimeout, StatusTick, OutputDrained, CarrierChange, Cancel, Other };

Event Classify(const TransferRecord& r, uint32_t message, uint32_t param) {
  const auto trigger = static_cast<TriggerHandle>(param);
  switch (message) {
    case kTimerTriggerMsg:
      if (trigger == r.ReplyTimer) return Event::ReplyTimeout;
      if (trigger == r.StatusTimer) return Event::StatusTick;
      return Event::Other;
    case kStatusTriggerMsg:
      if (trigger == r.OutUsedTrigger) return Event::OutputDrained;
      if (trigger == r.CarrierTrigger) return Event::CarrierChange;
      return Event::Other;
    case kCancelMsg:
      return Event::Cancel;
    default:  // the first call, arrived characters, or a call no trigger caused
      return Event::Input;
  }
}

bool IsHeaderState(S s) {
  return s == S::tkInitReply || s == S::tkFileReply || s == S::tkBlockReply || s == S::tkEofReply ||
         s == S::tkBreakReply;
}

bool IsDataState(S s) {
  return s == S::tkCollInit || s == S::tkCollFile || s == S::tkCollBlock || s == S::tkCollectEof ||
         s == S::tkCollBreak;
}

void ArmReply(TransferRecord& r, uint32_t ticks) {
  r.Port->ArmTimerTrigger(r.ReplyTimer, static_cast<int32_t>(ticks), true);
}

void ArmOutputDrained(TransferRecord& r) { r.Port->ArmStatusTrigger(r.OutUsedTrigger, 0, true); }

void NextSeq(TransferRecord& r) { r.BlockNum = (r.BlockNum + 1) % 64; }

// The receiver ended the protocol with an error packet. The transfer has not succeeded, so
// it must not end with 0: it ends as "Protocol aborted".
void PeerAborted(TransferRecord& r) {
  if (r.ErrorCode == 0) ReportError(r, err::kProtocolAborted);
  r.Kermit.State = S::tkError;
}

// Capacity of a data field: what keeps LEN (or the long length) within the negotiated
// maximum, and never less than one encoded byte.
int32_t DataCapacity(const TransferRecord& r) {
  const KermitPart& k = r.Kermit;
  const int32_t maxLen = k.LongPacketsOn ? int32_t(k.OwnParams.LongMaxLen) : k.OwnParams.MaxLen;
  return std::max(maxLen - 2 - CheckLength(CheckTypeInForce(k)), kKermitMaxEncoded);
}

// More file data to encode? Reads the next 1024 bytes when the buffer is used up. A failed
// read cancels the file at the receiver and leaves its code in ErrorCode.
bool RefillFileBuf(TransferRecord& r) {
  KermitPart& k = r.Kermit;
  if (k.FileEof && k.FileBufPos >= k.FileBufCount) return false;
  if (k.FileBufPos < k.FileBufCount) return true;
  k.FileBufCount = kKermitFileBufSize;
  k.FileEof = r.ReadBlock(r, k.FileBuf.data(), k.FileBufCount);
  if (r.ErrorCode != 0) {
    SendCancel(r);
    return false;
  }
  if (k.FileEof && k.FileBufCount == 0) return false;
  k.FileBufPos = 0;
  r.FileOffset += k.FileBufCount;
  return true;
}

void OpenNextFile(TransferRecord& r) {
  KermitPart& k = r.Kermit;
  r.PrepareReading(r);
  if (r.ErrorCode != 0) {
    k.State = S::tkError;
    return;
  }
  k.FileBufCount = kKermitFileBufSize;
  r.FileOffset = 0;
  k.FileEof = r.ReadBlock(r, k.FileBuf.data(), k.FileBufCount);
  if (r.ErrorCode != 0) {
    k.State = S::tkError;
    return;
  }
  r.FileOffset = k.FileBufCount;
  k.FileBufPos = 0;
  k.FileOpen = true;
  r.LogFile(r, kLogFileStart);
  k.State = S::tkSendFile;
  NextSeq(r);
  TimerStart(*r.TickClock, r.ElapsedTimer, 1);
}

// The file header carries the name the receiver stores the file under: the part after the
// last path separator (the whole path with IncludeDirectory), in the bytes the terminal knows
// (TerminalFileName), upper-cased when UpcaseFileNames is set. The file itself is always opened
// by its real path. The name is encoded like file data, so a "#" or a control character in it
// arrives as it is.
void SendFileHeader(TransferRecord& r) {
  KermitPart& k = r.Kermit;
  std::string name = r.PathName;
  if ((r.Options & option::kIncludeDirectory) == 0) {
    const size_t sep = os::LastSeparator(name);
    if (sep != std::string::npos) name.erase(0, sep + 1);
  }
  name = os::TerminalFileName(name);
  if (r.UpcaseFileNames) {
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  const int32_t capacity = std::min(DataCapacity(r), r.BlockLen);
  int32_t used = 0;
  std::array<uint8_t, kKermitMaxEncoded> encoded;
  for (size_t at = 0; at < name.size();) {
    int32_t written = 0;
    const int32_t took =
        EncodeByte(k, bytes + at, static_cast<int32_t>(name.size() - at), encoded.data(), written);
    if (used + written > capacity) break;
    std::memcpy(r.DataBlock.data() + used, encoded.data(), written);
    used += written;
    at += took;
  }
  k.TxDataLen = used;
  SendPacket(r, 'F');
}

void Transition(TransferRecord& r, S next) { r.Kermit.State = next; }

// The collectors of a pass: what they make of the event in a state that waits for a reply.
void Collect(TransferRecord& r, Event event) {
  const S state = r.Kermit.State;
  const bool header = IsHeaderState(state);
  if (!header && !IsDataState(state)) return;
  if (event == Event::ReplyTimeout) {
    r.ForceStatus = true;
    if (KermitCountError(r)) {
      Transition(r, S::tkError);
    } else {
      r.ProtocolStatus = status::kTimeout;
    }
    return;
  }
  if (event != Event::Input) {
    r.ProtocolStatus = header ? status::kKermitHeaderPending : status::kKermitDataPending;
    return;
  }
  if (header) {
    CollectHeader(r);
    return;
  }
  CollectData(r);
  if (r.ProtocolStatus == status::kBadCheck) {
    r.ForceStatus = true;
    if (KermitCountError(r)) Transition(r, S::tkError);
  }
}

// Puts the packet just filled into the next slot and schedules its sending.
void QueueDataPacket(TransferRecord& r) {
  KermitPart& k = r.Kermit;
  NextSeq(r);
  k.CurrentSlot = NextSlot(k, k.CurrentSlot);
  WindowSlot& slot = Slot(k, k.CurrentSlot);
  std::memcpy(k.WindowBuf.data() + size_t(k.CurrentSlot - 1) * r.BlockLen, r.DataBlock.data(),
              k.TxDataLen);
  slot.DataLen = k.TxDataLen;
  slot.InUse = true;
  slot.Seq = r.BlockNum;
  slot.Retries = 0;
  k.SendSlot = k.CurrentSlot;
  Transition(r, S::tkSendData);
  ArmReply(r, r.TransmitTimeout);
  ArmOutputDrained(r);
}

// A negative acknowledgement (or any reply other than "Y" and "E") to a data packet.
void HandleDataNak(TransferRecord& r) {
  KermitPart& k = r.Kermit;
  if (KermitCountError(r)) {
    Transition(r, S::tkError);
    return;
  }
  const int32_t s = FindSlot(k, k.RxSeq);
  if (s > 0) {
    k.SendSlot = s;
    if (++Slot(k, s).Retries < int32_t(r.HandshakeRetry)) {
      Transition(r, S::tkSendData);
      ArmReply(r, r.TransmitTimeout);
      ArmOutputDrained(r);
    } else {
      if (r.ErrorCode == 0) r.ErrorCode = err::kUnrecoverable;
      Transition(r, S::tkError);
    }
    return;
  }
  if (k.RxSeq == (r.BlockNum + 1) % 64) {
    // The receiver asks for the packet after the newest: the newest has arrived.
    ReleaseSeq(k, r.BlockNum);
    Transition(r, S::tkCheckTable);
    ArmReply(r, r.HandshakeWait);
  } else {
    k.SendSlot = k.CurrentSlot;
    Transition(r, S::tkCheckTable);
  }
}

// The action of the current state, on ProtocolStatus as the pass's checks and collectors left it.
//
//  state         | 4725 header pending | 4726 header ready | 4727 packet ready         | otherwise
//  --------------+---------------------+-------------------+---------------------------+-----------
//  tkInit        | SendInit, arm HandshakeWait -> tkInitReply
//  tkInitReply   | wait                | -> tkCollInit     |                           | count;
//  FlushInput -> tkInit tkCollInit    |                     |                   | E: error  Y:
//  apply params  | -> tkInit
//                |                     |                   |   -> tkOpenFile; else count|
//  tkOpenFile    | NextFile: none -> tkError; a name -> open it -> tkSendFile
//  tkSendFile    | send "F", arm HandshakeWait -> tkFileReply
//  tkFileReply   | wait                | -> tkCollFile     |                           | count ->
//  tkSendFile tkCollFile    |                     |                   | E/Z: error; Y(LastTxSeq)  |
//  -> tkSendFile
//                |                     |                   |   -> tkCheckTable; else count
//  tkCheckTable  | window full: arm TimeoutSecs -> tkBlockReply; else fill: EOF -> tkBlockReply
//                | (slots busy) or tkSendEof; read failed -> tkError; else queue -> tkSendData
//  tkSendData    | output drained: send slot, arm HandshakeWait -> tkBlockReply;
//                | reply timer: -6006 -> tkError
//  tkBlockReply  | -> tkCheckTable     | -> tkCollBlock    |                           | resend
//  oldest -> tkSendData tkCollBlock   |                     |                   | E: error; Y:
//  D/X/Z cancel, | -> tkSendData
//                |                     |                   |   else release -> table; NAK
//  tkSendEof     | close file, send "Z", arm HandshakeWait -> tkEofReply
//  tkEofReply    | wait                | -> tkCollectEof   |                           | ->
//  tkSendEof tkCollectEof  |                     |                   | E: error; Y: next file or  |
//  -> tkSendEof
//                |                     |                   |   -> tkSendBreak; else count
//  tkSendBreak   | send "B", arm HandshakeWait -> tkBreakReply
//  tkBreakReply  | wait                | -> tkCollBreak    |                           | ->
//  tkSendBreak tkCollBreak   |                     |                   | Y: -> tkComplete; else err
//  | -> tkSendBreak tkComplete    | ShowLastStatus -> tkDone, FinishProtocol tkError       | close
//  file, log 6 -> tkComplete
// In the collecting states 4728 (data pending) waits.
void StateAction(TransferRecord& r, Event event) {
  KermitPart& k = r.Kermit;
  const int32_t st = r.ProtocolStatus;
  const bool ready = st == status::kKermitPacketReady;
  const bool pending = st == status::kKermitDataPending;
  switch (k.State) {
    case S::tkInit:
      r.BlockNum = 0;
      SendInit(r);
      ArmReply(r, r.HandshakeWait);
      Transition(r, S::tkInitReply);
      break;

    case S::tkInitReply:
      if (st == status::kKermitHeaderPending) break;
      if (st == status::kKermitHeaderReady) {
        StartData(r);
        Transition(r, S::tkCollInit);
      } else if (KermitCountError(r)) {
        Transition(r, S::tkError);
      } else {
        FlushInput(r);
        Transition(r, S::tkInit);
      }
      break;

    case S::tkCollInit:
      if (pending) break;
      if (!ready) {
        Transition(r, S::tkInit);
      } else if (k.RxType == 'E') {
        PeerAborted(r);
      } else if (k.RxType == 'Y') {
        ApplyPeerParams(r);
        if (r.ErrorCode != 0) {
          Transition(r, S::tkError);
        } else {
          r.BlockErrors = 0;
          k.ParamsExchanged = true;
          Transition(r, S::tkOpenFile);
        }
      } else {
        Transition(r, KermitCountError(r) ? S::tkError : S::tkInit);
      }
      break;

    case S::tkOpenFile: {
      r.ForceStatus = true;
      KermitResetStatus(r);
      std::string name;
      if (!r.NextFile(r, name)) {
        Transition(r, S::tkError);
        break;
      }
      r.PathName = std::move(name);
      r.ForceStatus = true;
      OpenNextFile(r);
      break;
    }

    case S::tkSendFile:
      r.ForceStatus = true;
      SendFileHeader(r);
      ArmReply(r, r.HandshakeWait);
      Transition(r, S::tkFileReply);
      break;

    case S::tkFileReply:
      if (st == status::kKermitHeaderPending) break;
      if (st == status::kKermitHeaderReady) {
        StartData(r);
        Transition(r, S::tkCollFile);
      } else {
        Transition(r, KermitCountError(r) ? S::tkError : S::tkSendFile);
      }
      break;

    case S::tkCollFile:
      if (pending) break;
      if (!ready) {
        Transition(r, S::tkSendFile);
      } else if (k.RxType == 'E' || k.RxType == 'Z') {
        PeerAborted(r);
      } else if (k.RxType == 'Y' && k.RxSeq == k.LastTxSeq) {
        r.BlockErrors = 0;
        ClearWindow(k);
        Transition(r, S::tkCheckTable);
      } else {
        Transition(r, KermitCountError(r) ? S::tkError : S::tkSendFile);
      }
      break;

    case S::tkCheckTable:
      if (WindowFull(k)) {
        ArmReply(r, static_cast<uint32_t>(SecondsToTicks(k.OwnParams.TimeoutSecs)));
        Transition(r, S::tkBlockReply);
        break;
      }
      FillDataPacket(r);
      if (r.ProtocolStatus == status::kEndOfFile) {
        if (AnySlotInUse(k)) {
          Transition(r, S::tkBlockReply);
        } else {
          NextSeq(r);
          Transition(r, S::tkSendEof);
        }
      } else if (r.ErrorCode != 0) {
        Transition(r, S::tkError);  // the read failed; the receiver has been told to discard
      } else {
        QueueDataPacket(r);
      }
      break;

    case S::tkSendData:
      // A reply timer that falls due together with the drained output (a late dispatcher
      // wake-up) is no failure: only output still queued at the time-out is.
      if (event == Event::OutputDrained ||
          (event == Event::ReplyTimeout && r.Port->OutputQueued() == 0)) {
        r.ForceStatus = true;
        SendSlotPacket(r, k.SendSlot);
        Transition(r, S::tkBlockReply);
        ArmReply(r, r.HandshakeWait);
      } else if (event == Event::ReplyTimeout) {
        ReportError(r, err::kFatalTimeout);
        Transition(r, S::tkError);
      }
      break;

    case S::tkBlockReply:
      if (st == status::kKermitHeaderPending) {
        Transition(r, S::tkCheckTable);
      } else if (st == status::kKermitHeaderReady) {
        StartData(r);
        Transition(r, S::tkCollBlock);
      } else {
        Transition(r, S::tkSendData);
        if (const int32_t oldest = LowestSeqInUse(k); oldest >= 0) ResendSeq(r, oldest);
        ArmReply(r, r.TransmitTimeout);
        ArmOutputDrained(r);
      }
      break;

    case S::tkCollBlock:
      if (pending) break;
      if (!ready) {
        Transition(r, S::tkSendData);
        ArmReply(r, r.TransmitTimeout);
        ArmOutputDrained(r);
      } else if (k.RxType == 'E') {
        PeerAborted(r);
      } else if (k.RxType == 'Y') {
        r.BlockErrors = 0;
        const uint8_t first = r.DataBlock[0];
        if (k.RxDataLen > 0 && (first == 'D' || first == 'X' || first == 'Z')) {
          r.ProtocolStatus = status::kCancelRequested;  // the receiver asks us to stop
          Transition(r, S::tkError);
        } else {
          ReleaseSeq(k, k.RxSeq);
          Transition(r, S::tkCheckTable);
          ArmReply(r, r.HandshakeWait);
        }
      } else {
        HandleDataNak(r);
      }
      break;

    case S::tkSendEof:
      r.ForceStatus = true;
      r.FinishReading(r);
      r.LogFile(r, kLogFileDone);
      k.FileOpen = false;
      k.TxDataLen = 0;
      SendPacket(r, 'Z');
      Transition(r, S::tkEofReply);
      ArmReply(r, r.HandshakeWait);
      break;

    case S::tkEofReply:
      if (st == status::kKermitHeaderPending) break;
      if (st == status::kKermitHeaderReady) {
        StartData(r);
        Transition(r, S::tkCollectEof);
      } else {
        Transition(r, S::tkSendEof);
      }
      break;

    case S::tkCollectEof:
      if (pending) break;
      if (!ready) {
        Transition(r, S::tkSendEof);
      } else if (k.RxType == 'E') {
        PeerAborted(r);
      } else if (k.RxType == 'Y') {
        r.BlockErrors = 0;
        // The receiver has the whole file: the status window shows it so (100 %) before the
        // next file, or the end, resets its figures.
        r.ShowStatus(r, 0);
        std::string name;
        if (r.NextFile(r, name)) {
          r.PathName = std::move(name);
          KermitResetStatus(r);
          OpenNextFile(r);
        } else if (r.ErrorCode != 0) {
          Transition(r, S::tkError);  // the list broke off: files may be left unsent
        } else {
          // The break takes the next number once; a resent break keeps it.
          NextSeq(r);
          Transition(r, S::tkSendBreak);
        }
      } else {
        Transition(r, KermitCountError(r) ? S::tkError : S::tkSendEof);
      }
      break;

    case S::tkSendBreak:
      r.ForceStatus = true;
      k.TxDataLen = 0;
      SendPacket(r, 'B');
      Transition(r, S::tkBreakReply);
      ArmReply(r, r.HandshakeWait);
      break;

    case S::tkBreakReply:
      if (st == status::kKermitHeaderPending) break;
      if (st == status::kKermitHeaderReady) {
        StartData(r);
        Transition(r, S::tkCollBreak);
      } else {
        Transition(r, S::tkSendBreak);
      }
      break;

    case S::tkCollBreak:
      if (pending) break;
      if (!ready) {
        Transition(r, S::tkSendBreak);
      } else if (k.RxType == 'Y') {
        Transition(r, S::tkComplete);
      } else if (k.RxType == 'E') {
        PeerAborted(r);
      } else {
        Transition(r, S::tkError);
      }
      break;

    case S::tkComplete:
      ShowLastStatus(r);
      Transition(r, S::tkDone);
      FinishProtocol(r);
      break;

    case S::tkError:
      r.FinishReading(r);
      r.LogFile(r, kLogFileFailed);
      Transition(r, S::tkComplete);
      break;

    case S::tkWaitCancel:
    case S::tkDone:
      break;
  }
}

// Whether the same call makes another pass: a state that waits for a reply goes on only while
// unread input is waiting; sending data and the end return to the caller; the others go on.
bool GoOn(TransferRecord& r) {
  const KermitPart& k = r.Kermit;
  switch (k.State) {
    case S::tkSendData:
    case S::tkDone:
    case S::tkWaitCancel:
      return false;
    case S::tkBlockReply:
      if (WindowFull(k) || r.ProtocolStatus == status::kEndOfFile) return HasUnread(r);
      return true;
    default:
      if (IsHeaderState(k.State) || IsDataState(k.State)) return HasUnread(r);
      return true;
  }
}

// One pass: the event's checks (carrier, cancel, status tick), the collectors and the state's
// action. Returns false when the call ends inside the pass.
bool Pass(TransferRecord& r, Event event) {
  KermitPart& k = r.Kermit;
  if (k.State == S::tkDone) return false;
  r.ProtocolStatus = r.SavedStatus;
  if (r.SavedStatus != status::kCancelRequested) {
    if (event == Event::CarrierChange) {
      r.ProtocolStatus = status::kCarrierLost;
      Transition(r, S::tkError);
    } else if (event == Event::Cancel) {
      SendCancel(r);
      Transition(r, S::tkError);
    }
  }
  PaceStatus(r, event == Event::StatusTick);
  if (event == Event::StatusTick) return false;
  Collect(r, event);
  StateAction(r, event);
  if (r.ProtocolStatus == status::kKermitHeaderReady) k.HeaderState = 0;
  if (r.ProtocolStatus >= status::kKermitHeaderPending &&
      r.ProtocolStatus <= status::kKermitDataPending) {
    r.ProtocolStatus = status::kOk;
  }
  return true;
}

// A port failure inside a pass ends the transfer at once with the port's code.
void AbortOnFailure(TransferRecord& r, int32_t code) {
  if (r.ErrorCode == 0) r.ErrorCode = code;
  r.Kermit.State = S::tkDone;
  ShowLastStatus(r);
  FinishProtocol(r);
}

}  // namespace

void KermitPrepare(TransferRecord& r) {
  KermitPart& k = r.Kermit;
  r.SavedStatus = status::kOk;
  r.BlockNum = 0;
  k.FileOpen = false;
  r.BytesRemaining = r.BytesTransferred = 0;
  r.TotalErrors = 0;
  r.ElapsedTicks = 0;
  r.ForceStatus = true;
  k.State = S::tkInit;
  k.HeaderState = 0;
  ClearWindow(k);
  k.InReadPos = k.InWritePos = 0;
  KermitResetStatus(r);
  r.ProtocolStatus = status::kHandshake;
  ShowFirstStatus(r);
  k.ParamsExchanged = false;
}

void KermitResetStatus(TransferRecord& r) {
  if (r.InProgress == 0) {
    r.BytesRemaining = 0;
    r.BlockNum = 0;
  }
  r.ErrorCode = 0;
  r.ErrorDetail.clear();
  r.ProtocolStatus = status::kOk;
  r.FileSize = r.BytesTransferred = 0;
  r.ElapsedTicks = 0;
  r.BlockErrors = r.TotalErrors = 0;
}

bool KermitCountError(TransferRecord& r) {
  r.ForceStatus = true;
  if (r.ProtocolStatus == status::kCancelRequested) return true;
  ++r.BlockErrors;
  ++r.TotalErrors;
  const bool tooMany = r.BlockErrors > int32_t(r.HandshakeRetry);
  if (tooMany) {
    if (r.ErrorCode == 0) r.ErrorCode = err::kUnrecoverable;
    ReportError(r, r.ErrorCode);
  }
  return tooMany;
}

namespace {

// The table of single-byte encodings for the prefixes in force.
const ByteEncodings& EncodingsFor(KermitPart& k) {
  const KermitParams& own = k.OwnParams;
  const uint64_t key = uint64_t{own.CtlPrefix} | uint64_t{own.HibitPrefix} << 8 |
                       uint64_t{own.RepeatPrefix} << 16 | uint64_t{k.HibitPrefixOn} << 24 |
                       uint64_t{k.RepeatPrefixOn} << 25;
  ByteEncodings& e = k.Encodings;
  if (e.Key != key) {
    for (int b = 0; b < 256; ++b) {
      const uint8_t byte = static_cast<uint8_t>(b);
      std::array<uint8_t, kKermitMaxEncoded> chars{};
      int32_t written = 0;
      EncodeByte(k, &byte, 1, chars.data(), written);  // a lone byte: never a run
      std::copy_n(chars.begin(), 4, e.Chars[b].begin());
      e.Length[b] = static_cast<uint8_t>(written);
    }
    e.Key = key;
  }
  return e;
}

}  // namespace

void FillDataPacket(TransferRecord& r) {
  KermitPart& k = r.Kermit;
  if (k.FileEof && k.FileBufPos >= k.FileBufCount) {
    r.ProtocolStatus = status::kEndOfFile;
    return;
  }
  const ByteEncodings& table = EncodingsFor(k);
  const int32_t capacity = DataCapacity(r);
  uint8_t* out = r.DataBlock.data();
  int32_t used = 0;
  int64_t consumed = 0;
  std::array<uint8_t, kKermitMaxEncoded> spare;
  for (;;) {
    const uint8_t* from = k.FileBuf.data() + k.FileBufPos;
    const int32_t available = k.FileBufCount - k.FileBufPos;
    const uint8_t b = from[0];
    int32_t took = 1;
    if (k.RepeatPrefixOn && available > k.RepeatThreshold && from[1] == b) {
      // Possibly a run: the full encoder decides, aside, and it is kept if it fits whole.
      int32_t written = 0;
      took = EncodeByte(k, from, available, spare.data(), written);
      if (used + written > capacity) break;
      std::memcpy(out + used, spare.data(), written);
      used += written;
    } else {
      const int32_t written = table.Length[b];
      if (used + written > capacity) break;
      // Four characters always fit: capacity leaves room up to the end of DataBlock.
      std::memcpy(out + used, table.Chars[b].data(), 4);
      used += written;
    }
    k.FileBufPos += took;
    consumed += took;
    if (!RefillFileBuf(r)) break;
  }
  k.TxDataLen = used;
  r.BytesRemaining -= consumed;
  r.BytesTransferred += consumed;
  r.ElapsedTicks = TimerElapsed(*r.TickClock, r.ElapsedTimer);
}

void KermitTransmitRecord(TransferRecord& r, uint32_t message, uint32_t param) {
  std::lock_guard lock(r.Lock);
  if (r.Kermit.State == S::tkDone) return;
  Event event = Classify(r, message, param);
  try {
    if (message == kDataAvailableMsg) DrainPort(r);
    for (;;) {
      if (!Pass(r, event)) return;
      if (!GoOn(r)) return;
      r.SavedStatus = r.ProtocolStatus;
      event = Event::Input;
    }
  } catch (const ECommException& e) {
    AbortOnFailure(r, e.ErrorCode());
  } catch (const std::exception& e) {
    r.ErrorDetail = e.what();
    AbortOnFailure(r, err::kTransferInternal);
  }
}

void KermitTransmit(uint32_t message, uint32_t param, uint32_t argument) {
  if (TransferRecord* r = FindRecord(argument)) KermitTransmitRecord(*r, message, param);
}

}  // namespace qv
