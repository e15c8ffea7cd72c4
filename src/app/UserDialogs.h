#pragma once
// Every question and notice the windows put to the user goes through here, so tests can answer
// them without a blocking box.
//
//   Inform(parent, text)    OK box under the application title; returns when it is closed
//   Confirm(parent, text)   Yes/No box under the application title; true for Yes
//   Fail(parent, text)      the standard error box: an error box under the application title
//   RunModal(dialog)        shows a dialog modally and returns when it has closed
//
// Thread: UI thread only.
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
};

}  // namespace qv::app
