#pragma once
// The sliding-window table: slots 1..WindowCount used as a ring, each holding one data packet
// from the moment it is made until an acknowledgement carries its sequence number. A slot
// keeps its Seq and data after release until the next file; slot n owns the n-th BlockLen
// stretch of WindowBuf.
//
//   ClearWindow(k)        every slot empty (no Seq), CurrentSlot and SendSlot back to 1: at
//                         each new file, so that a sequence number that comes round again
//                         can never find a packet of an earlier file
//   NextSlot(k, n)        the slot after n (1 after WindowCount)
//   WindowFull(k)         the slot after CurrentSlot is in use
//   AnySlotInUse(k)       some slot waits for its acknowledgement
//   SlotsInUse(k)         how many (read by the status display)
//   LowestSeqInUse(k)     smallest Seq of an occupied slot, -1 when none
//   FindSlot(k, seq)      first slot with that Seq, in use or not; -1 when none
//   ReleaseSeq(k, seq)    frees the slot found by FindSlot
//   SendSlotPacket(r, n)  sends slot n's packet ("D") with its own sequence number
//   ResendSeq(r, seq)     sends the packet of the first slot with that Seq
//   ResizeWindow(r, n, L) WindowCount := n (at least 1), BlockLen := L (at least one encoded
//                         byte), WindowBuf reallocated
// Thread: the thread that holds r.Lock.
#include <cstdint>

#include "transfer/TransferRecord.h"

namespace qv {

void ClearWindow(KermitPart& k);
int32_t NextSlot(const KermitPart& k, int32_t slot);
bool WindowFull(const KermitPart& k);
bool AnySlotInUse(const KermitPart& k);
int32_t SlotsInUse(const KermitPart& k);
int32_t LowestSeqInUse(const KermitPart& k);
int32_t FindSlot(const KermitPart& k, int32_t seq);
void ReleaseSeq(KermitPart& k, int32_t seq);
void SendSlotPacket(TransferRecord& r, int32_t slot);
void ResendSeq(TransferRecord& r, int32_t seq);
void ResizeWindow(TransferRecord& r, int32_t count, int32_t blockLen);

inline WindowSlot& Slot(KermitPart& k, int32_t n) { return k.Slots[n - 1]; }
inline const WindowSlot& Slot(const KermitPart& k, int32_t n) { return k.Slots[n - 1]; }

}  // namespace qv
