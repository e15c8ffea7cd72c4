#include "app/UserDialogs.h"

#include <QDialog>
#include <QMessageBox>

namespace qv::app {

void UserDialogs::Inform(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, kAppTitle, text);
}

bool UserDialogs::Confirm(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, kAppTitle, text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void UserDialogs::Fail(QWidget* parent, const QString& text) {
  if (!failure_) {
    failure_ = new QMessageBox(QMessageBox::Critical, kAppTitle, text, QMessageBox::Ok, parent);
    failure_->setAttribute(Qt::WA_DeleteOnClose);
    failure_->setWindowModality(Qt::NonModal);
  }
  failure_->setText(text);
  failure_->show();
  failure_->raise();
}

void UserDialogs::RunModal(QDialog& dialog) { dialog.exec(); }

}  // namespace qv::app
