#pragma once
// The Kermit sender: a state machine that sends every file the NextFile hook names to a
// Kermit receiver (Send-Init, then per file a header, data packets and end of file, then a
// break), driven by the dispatcher's events through the framework.
//
//   KermitPrepare(r)                      the prepare function of ptKermit
//   KermitTransmit(message, param, arg)   the entry function of ptKermit: finds the record
//                                         from the dispatcher handle in arg's high 16 bits
//   KermitTransmitRecord(r, message, param)  the same, for a caller that holds the record
//                                         (the component's cancel, which must reach the
//                                         engine even when the port has just gone)
//   KermitResetStatus(r)                  per-file reset of the figures
//   KermitCountError(r)                   counts an error; true when there are too many
//   FillDataPacket(r)                     encodes the next file bytes into DataBlock
//
// Every call holds r.Lock for its whole run; the end is reported through FinishProtocol.
// Thread: the dispatcher's thread, or the UI thread for the first call and the cancel.
#include <cstdint>

#include "transfer/TransferRecord.h"

namespace qv {

void KermitPrepare(TransferRecord& r);
void KermitTransmit(uint32_t message, uint32_t param, uint32_t argument);
void KermitTransmitRecord(TransferRecord& r, uint32_t message, uint32_t param);

void KermitResetStatus(TransferRecord& r);
bool KermitCountError(TransferRecord& r);
void FillDataPacket(TransferRecord& r);

// Log codes given to the LogFile hook.
inline constexpr uint16_t kLogFileStart = 4;
inline constexpr uint16_t kLogFileDone = 5;
inline constexpr uint16_t kLogFileFailed = 6;

}  // namespace qv
