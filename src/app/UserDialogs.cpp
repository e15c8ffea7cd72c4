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
  QMessageBox::critical(parent, kAppTitle, text);
}

void UserDialogs::RunModal(QDialog& dialog) { dialog.exec(); }

}  // namespace qv::app
