#include "app/TransferStatusDisplay.h"

#include <exception>

#include "app/TransferStatusWindow.h"
#include "transfer/Ticks.h"
#include "transfer/TransferProtocol.h"

namespace qv::app {

TransferStatusDisplay::TransferStatusDisplay(std::function<void(const std::string&)> onError,
                                             QWidget* parent) {
  Caption = kTransferStatusCaption.toStdString();
  window_ = std::make_unique<TransferStatusWindow>(
      [this, onError = std::move(onError)] {
        try {
          if (Protocol) Protocol->CancelTransfer();
        } catch (const std::exception& e) {
          onError(e.what());
        }
      },
      parent);
}

TransferStatusDisplay::~TransferStatusDisplay() = default;

void TransferStatusDisplay::UpdateDisplay(bool first, bool last) {
  if (last) {
    SetVisible(false);
    return;
  }
  if (first) SetVisible(true);
  Fill();
  if (!first) window_->repaint();
}

void TransferStatusDisplay::SetVisible(bool on) {
  Visible = on;
  window_->setVisible(on);
}

TransferFigures TransferStatusDisplay::Snapshot() const {
  const TransferProtocol& p = *Protocol;
  TransferFigures f;
  f.protocolName = ProtocolName(p.ProtocolType());
  f.checkName = CheckMethodName(p.BlockCheckMethod());
  f.fileName = p.FileName();
  f.fileSize = p.FileLength();
  f.blockLen = p.BlockLength();
  f.bytesTransferred = p.BytesTransferred();
  f.bytesRemaining = p.BytesRemaining();
  f.blockErrors = p.BlockErrors();
  f.totalErrors = p.TotalErrors();
  f.elapsedTicks = p.ElapsedTicks();
  f.lineBitsPerSecond = p.ActualBPS();
  f.estimateSeconds = p.EstimateTransferSecs(f.fileSize);
  f.elapsedSeconds = TicksToSeconds(p.ElapsedTicks());
  f.remainingSeconds = p.EstimateTransferSecs(f.bytesRemaining);
  f.windowsInUse = p.KermitWindowsInUse();
  f.statusMessage = p.StatusMessage();
  return f;
}

void TransferStatusDisplay::Fill() {
  if (Protocol) window_->Fill(FormatTransferStatus(Snapshot()));
}

}  // namespace qv::app
