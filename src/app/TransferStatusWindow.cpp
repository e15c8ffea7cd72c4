#include "app/TransferStatusWindow.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <array>

#include "common/Cp1252.h"

namespace qv::app {

namespace {

struct Row {
  const char* caption;
  std::string TransferStatusText::*value;
};

// Two columns: what the file is, then how far it has gone.
constexpr std::array kLeft{
    Row{"Protocol:", &TransferStatusText::protocol},
    Row{"Block check:", &TransferStatusText::check},
    Row{"File name:", &TransferStatusText::fileName},
    Row{"File size:", &TransferStatusText::fileSize},
    Row{"Block size:", &TransferStatusText::blockSize},
    Row{"Total blocks:", &TransferStatusText::totalBlocks},
    Row{"Estimated time:", &TransferStatusText::estimatedTime},
    Row{"Elapsed time:", &TransferStatusText::elapsedTime},
    Row{"Remaining time:", &TransferStatusText::remainingTime},
};
constexpr std::array kRight{
    Row{"Bytes transferred:", &TransferStatusText::bytesTransferred},
    Row{"Bytes remaining:", &TransferStatusText::bytesRemaining},
    Row{"Blocks transferred:", &TransferStatusText::blocksTransferred},
    Row{"Blocks remaining:", &TransferStatusText::blocksRemaining},
    Row{"Block errors:", &TransferStatusText::blockErrors},
    Row{"Total errors:", &TransferStatusText::totalErrors},
    Row{"Throughput:", &TransferStatusText::throughput},
    Row{"Efficiency:", &TransferStatusText::efficiency},
    Row{"Kermit windows:", &TransferStatusText::windows},
};

}  // namespace

TransferStatusWindow::TransferStatusWindow(std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(kTransferStatusCaption);
  auto* grid = new QGridLayout(this);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const auto addColumn = [&](const auto& rows, int column) {
    int line = 0;
    for (const Row& row : rows) {
      const QString caption = QString::fromLatin1(row.caption);
      auto* value = new QLabel(this);
      value->setFont(fixed);
      value->setMinimumWidth(QFontMetrics(fixed).horizontalAdvance(QLatin1Char('M')) * 22);
      grid->addWidget(new QLabel(caption, this), line, column);
      grid->addWidget(value, line, column + 1);
      figures_[caption] = value;
      ++line;
    }
  };
  addColumn(kLeft, 0);
  addColumn(kRight, 2);

  const int below = static_cast<int>(std::max(kLeft.size(), kRight.size()));
  auto* status = new QLabel(this);
  figures_[QStringLiteral("Status:")] = status;
  grid->addWidget(new QLabel(QStringLiteral("Status:"), this), below, 0);
  grid->addWidget(status, below, 1, 1, 3);

  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  grid->addWidget(progress_, below + 1, 0, 1, 4);

  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  connect(cancel, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] { onCancel(); });
  grid->addWidget(cancel, below + 2, 3, Qt::AlignRight);
  setFixedSize(sizeHint());
}

void TransferStatusWindow::Fill(const TransferStatusText& text) {
  const auto place = [&](const auto& rows) {
    for (const Row& row : rows) {
      figures_.at(QString::fromLatin1(row.caption))
          ->setText(QString::fromStdString(text.*row.value));
    }
  };
  place(kLeft);
  place(kRight);
  // The engine's inner states (its packet collector's, at a file's and the transfer's end) have
  // no text: the last status said stays up rather than a blank.
  if (!text.statusMessage.empty()) {
    figures_.at(QStringLiteral("Status:"))
        ->setText(QString::fromStdString(Cp1252ToUtf8(text.statusMessage)));
  }
  progress_->setValue(text.progressPercent);
}

QLabel* TransferStatusWindow::Figure(const QString& name) const {
  const auto found = figures_.find(name);
  return found == figures_.end() ? nullptr : found->second;
}

}  // namespace qv::app
