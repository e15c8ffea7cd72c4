#pragma once
// Every question and notice the windows put to the user goes through here, so tests can answer
// them without a blocking box.
//
//   Inform(parent, text)    the notice box: an information box under the application title
//   Fail(parent, text)      the standard error box: an error box under the application title
//   Confirm(parent, text)   Yes/No box under the application title; true for Yes
//   RunModal(dialog)        shows a dialog modally and returns when it has closed
//
// The notice and error boxes do not wait: the program works unattended, and a box nobody is
// there to close must not stop the line. One box of each kind at a time shows the latest text
// (the caller keeps every event in the status log, as a later text replaces an earlier one).
// A box raised while a modal dialog (settings, About) is open belongs to that dialog, so its OK
// works at once instead of waiting for the dialog to close.
//
// Thread: UI thread only.
#include <QMessageBox>
#include <QPointer>
#include <QString>

class QDialog;
class QWidget;

namespace qv::app {

inline const QString kAppTitle = QStringLiteral("Quorvane");

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  virtual void Inform(QWidget* parent, const QString& text);
  virtual bool Confirm(QWidget* parent, const QString& text);
  virtual void Fail(QWidget* parent, const QString& text);
  virtual void RunModal(QDialog& dialog);

 private:
  static void ShowLatest(QPointer<QMessageBox>& box, QMessageBox::Icon icon, QWidget* parent,
                         const QString& text);

  QPointer<QMessageBox> notice_;   // the notice box on screen, if any
  QPointer<QMessageBox> failure_;  // the error box on screen, if any
};

}  // namespace qv::app
