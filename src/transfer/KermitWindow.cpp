#include "transfer/KermitWindow.h"

#include <algorithm>
#include <cstring>

#include "transfer/KermitPacket.h"

namespace qv {

void ClearWindow(KermitPart& k) {
  k.Slots.fill(WindowSlot{});
  k.CurrentSlot = k.SendSlot = 1;
}

int32_t NextSlot(const KermitPart& k, int32_t slot) { return slot >= k.WindowCount ? 1 : slot + 1; }

bool WindowFull(const KermitPart& k) { return Slot(k, NextSlot(k, k.CurrentSlot)).InUse; }

bool AnySlotInUse(const KermitPart& k) { return SlotsInUse(k) > 0; }

int32_t SlotsInUse(const KermitPart& k) {
  int32_t used = 0;
  for (int32_t n = 1; n <= k.WindowCount; ++n) used += Slot(k, n).InUse ? 1 : 0;
  return used;
}

int32_t LowestSeqInUse(const KermitPart& k) {
  int32_t lowest = -1;
  for (int32_t n = 1; n <= k.WindowCount; ++n) {
    const WindowSlot& s = Slot(k, n);
    if (s.InUse && (lowest < 0 || s.Seq < lowest)) lowest = s.Seq;
  }
  return lowest;
}

int32_t FindSlot(const KermitPart& k, int32_t seq) {
  for (int32_t n = 1; n <= k.WindowCount; ++n) {
    if (Slot(k, n).Seq == seq) return n;
  }
  return -1;
}

void ReleaseSeq(KermitPart& k, int32_t seq) {
  if (const int32_t n = FindSlot(k, seq); n > 0) Slot(k, n).InUse = false;
}

void SendSlotPacket(TransferRecord& r, int32_t slot) {
  KermitPart& k = r.Kermit;
  const WindowSlot& s = Slot(k, slot);
  k.TxDataLen = s.DataLen;
  std::memcpy(r.DataBlock.data(), k.WindowBuf.data() + size_t(slot - 1) * r.BlockLen, s.DataLen);
  const int32_t saved = r.BlockNum;
  r.BlockNum = s.Seq;
  SendPacket(r, 'D');
  r.BlockNum = saved;
}

void ResendSeq(TransferRecord& r, int32_t seq) {
  if (const int32_t n = FindSlot(r.Kermit, seq); n > 0) SendSlotPacket(r, n);
}

void ResizeWindow(TransferRecord& r, int32_t count, int32_t blockLen) {
  KermitPart& k = r.Kermit;
  k.WindowCount = std::clamp(count, 1, kKermitMaxSlots);
  // A data field is never shorter than one encoded byte, whatever length was asked for (a
  // KermitMaxLen of 0..4): the slots, and the figures divided by BlockLen, must hold it.
  r.BlockLen = std::max(blockLen, kKermitMaxEncoded);
  k.WindowBuf.assign(size_t(k.WindowCount) * size_t(r.BlockLen), 0);
}

}  // namespace qv
