#pragma once
// Every question and notice the windows put to the user goes through here, so tests can answer
// them without a blocking box.
//
//   Inform(parent, text)    OK box under the application title; returns when it is closed
//   Confirm(parent, text)   Yes/No box under the application title; true for Yes
//   Fail(parent, text)      the standard error box: an error box under the application title.
//                           It does not wait: the program works unattended, and a box nobody
//                           is there to close must not stop the line. One box at a time shows
//                           the latest failure.
//   RunModal(dialog)        shows a dialog modally and returns when it has closed
//
// Thread: UI thread only.
#include <QPointer>
#include <QString>

class QDialog;
class QMessageBox;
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
  QPointer<QMessageBox> failure_;  // the error box on screen, if any
};

}  // namespace qv::app
