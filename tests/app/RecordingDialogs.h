#pragma once
// UserDialogs that answer at once and remember what was asked, so no test blocks on a box.
// A modal dialog is shown, handed to `onModal` (which may press its buttons), then closed.
#include <QDialog>
#include <deque>
#include <functional>
#include <vector>

#include "app/UserDialogs.h"

namespace qv::app::test {

class RecordingDialogs final : public UserDialogs {
 public:
  void Inform(QWidget*, const QString& text) override { informed.push_back(text); }
  bool Confirm(QWidget*, const QString& text) override {
    asked.push_back(text);
    const bool yes = !answers.empty() && answers.front();
    if (!answers.empty()) answers.pop_front();
    return yes;
  }
  void Fail(QWidget*, const QString& text) override { failed.push_back(text); }
  void RunModal(QDialog& dialog) override {
    ++modals;
    dialog.show();
    if (onModal) onModal(dialog);
    if (dialog.isVisible()) dialog.reject();
  }

  std::vector<QString> informed;
  std::vector<QString> asked;
  std::vector<QString> failed;
  std::deque<bool> answers;  // for Confirm, in order; none left means No
  std::function<void(QDialog&)> onModal;
  int modals = 0;
};

}  // namespace qv::app::test
