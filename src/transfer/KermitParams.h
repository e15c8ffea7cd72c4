#pragma once
// The Kermit part's life and the parameter exchange: the defaults, the option setters that
// carry the component's options into OwnParams, the Send-Init packet that announces them and
// the combination with the receiver's answer.
//
//   KermitInit(r)            ptKermit selected: defaults, buffers, file hooks; returns 0
//   KermitDone(r)            another type selected: the Kermit buffers are freed
//   KermitSetMaxLen(r, v)    0..94                      each setter: -6015 when the protocol
//   KermitSetLongLen(r, v)   0 off, else 1..1024        is not Kermit, -1002 for a value out
//   KermitSetWindows(r, v)   0 off, else 1..27          of range, else 0 and the value stored
//   KermitSetTurnDelay / KermitSetTimeout / KermitSetPadding / KermitSetTerminator /
//   KermitSetCtlPrefix / KermitSetHibitPrefix / KermitSetRepeatPrefix     any value
//   KermitSetCheckType(r, t) "1", "2" or "3"
//   CheckMethodOf(type) / CheckTypeOf(method)   "1" bcmChecksum, "2" bcmChecksum2, "3" bcmCrcK
//   SendInit(r)              the "S" packet (always with a type-1 check)
//   ApplyPeerParams(r)       the receiver's Send-Init answer (in DataBlock) applied
// Thread: the thread that holds r.Lock, or the UI thread while no transfer runs.
#include <cstdint>

#include "transfer/TransferRecord.h"

namespace qv {

int KermitInit(TransferRecord& r);
void KermitDone(TransferRecord& r);

int KermitSetMaxLen(TransferRecord& r, uint32_t maxLen);
int KermitSetLongLen(TransferRecord& r, uint32_t longLen);
int KermitSetWindows(TransferRecord& r, uint32_t windows);
int KermitSetTurnDelay(TransferRecord& r, uint32_t delay);
int KermitSetTimeout(TransferRecord& r, uint8_t seconds);
int KermitSetPadding(TransferRecord& r, uint8_t padChar, uint8_t padCount);
int KermitSetTerminator(TransferRecord& r, uint8_t c);
int KermitSetCtlPrefix(TransferRecord& r, uint8_t c);
int KermitSetHibitPrefix(TransferRecord& r, uint8_t c);
int KermitSetRepeatPrefix(TransferRecord& r, uint8_t c);
int KermitSetCheckType(TransferRecord& r, uint8_t checkType);

BlockCheckKind CheckMethodOf(uint8_t checkType);
uint8_t CheckTypeOf(BlockCheckKind method);  // 0 for a method Kermit does not have

void SendInit(TransferRecord& r);
void ApplyPeerParams(TransferRecord& r);

}  // namespace qv
