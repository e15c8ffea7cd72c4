#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include "QtApp.h"
#include "app/UserDialogs.h"

namespace qv::app {
namespace {

QList<QMessageBox*> OpenBoxes() {
  QList<QMessageBox*> boxes;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box != nullptr && box->isVisible()) boxes.push_back(box);
  }
  return boxes;
}

// The program runs unattended: an error box must not hold the line until someone closes it,
// and a burst of failures must not pile up windows.
TEST(UserDialogs, ErrorBoxDoesNotWaitAndShowsTheLatestFailure) {
  test::QtApp();
  UserDialogs dialogs;
  dialogs.Fail(nullptr, "'x' is not a valid floating point value.");  // returns at once
  dialogs.Fail(nullptr, "'y' is not a valid floating point value.");
  const auto boxes = OpenBoxes();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0]->windowTitle(), "Quorvane");
  EXPECT_EQ(boxes[0]->text(), "'y' is not a valid floating point value.");
  EXPECT_EQ(boxes[0]->icon(), QMessageBox::Critical);

  boxes[0]->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  dialogs.Fail(nullptr, "next.");
  ASSERT_EQ(OpenBoxes().size(), 1);
  OpenBoxes()[0]->close();
}

}  // namespace
}  // namespace qv::app
