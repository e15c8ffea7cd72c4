#pragma once
// The transfer status window, caption "Stato della Comunicazione": places the texts of
// TransferStatusText.h and offers "Cancel". It holds no rule of its own.
//
//   TransferStatusWindow(onCancel, parent)   onCancel runs when "Cancel" is pressed
//   Fill(text)                               shows one set of figures
//   Figure(name)                             the label showing a figure (tests, screenshots)
//   Progress()                               the progress bar
//
// Thread: UI thread only.
#include <QDialog>
#include <QString>
#include <functional>
#include <map>

#include "app/TransferStatusText.h"

class QLabel;
class QProgressBar;

namespace qv::app {

inline const QString kTransferStatusCaption = QStringLiteral("Stato della Comunicazione");

class TransferStatusWindow final : public QDialog {
 public:
  TransferStatusWindow(std::function<void()> onCancel, QWidget* parent);

  void Fill(const TransferStatusText& text);
  QLabel* Figure(const QString& name) const;
  QProgressBar* Progress() const { return progress_; }

 private:
  std::map<QString, QLabel*> figures_;
  QProgressBar* progress_;
};

}  // namespace qv::app
