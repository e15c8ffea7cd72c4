#include "app/UserDialogs.h"

#include <QApplication>
#include <QDialog>

namespace qv::app {

namespace {

// The modal dialog that blocks every window but its own children. One still opening (a failure
// raised from its show event) is not the active modal widget yet, but it is visible and modal,
// and would cover and block a box given to its parent until it closed.
QWidget* ModalDialog() {
  if (QWidget* active = QApplication::activeModalWidget()) return active;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->isModal() && qobject_cast<QDialog*>(widget)) return widget;
  }
  return nullptr;
}

}  // namespace

void UserDialogs::ShowLatest(QPointer<QMessageBox>& box, QMessageBox::Icon icon, QWidget* parent,
                             const QString& text) {
  QWidget* owner = ModalDialog();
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
