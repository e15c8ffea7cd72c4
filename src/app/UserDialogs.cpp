#include "app/UserDialogs.h"

#include <QApplication>
#include <QDialog>

namespace qv::app {

void UserDialogs::ShowLatest(QPointer<QMessageBox>& box, QMessageBox::Icon icon, QWidget* parent,
                             const QString& text) {
  // A modal dialog blocks every window but its own children.
  QWidget* owner = QApplication::activeModalWidget();
  if (owner == nullptr || owner == box) owner = parent;
  if (box && box->parentWidget() != owner) {
    box->setParent(owner, box->windowFlags());
  }
  if (!box) {
    box = new QMessageBox(icon, kAppTitle, text, QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
  }
  box->setText(text);
  box->show();
  box->raise();
}

void UserDialogs::Inform(QWidget* parent, const QString& text) {
  ShowLatest(notice_, QMessageBox::Information, parent, text);
}

void UserDialogs::Fail(QWidget* parent, const QString& text) {
  ShowLatest(failure_, QMessageBox::Critical, parent, text);
}

bool UserDialogs::Confirm(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, kAppTitle, text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void UserDialogs::RunModal(QDialog& dialog) { dialog.exec(); }

}  // namespace qv::app
