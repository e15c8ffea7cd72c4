#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSet>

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

// "No files to send" and the data file's failure come while the line runs: like the error box,
// the notice box must not hold the line, and a burst shows the latest text in one box.
TEST(UserDialogs, NoticeBoxDoesNotWaitAndShowsTheLatestNotice) {
  test::QtApp();
  UserDialogs dialogs;
  dialogs.Inform(nullptr, "Nessun file da inviare");  // returns at once
  dialogs.Inform(nullptr, "Errore in fase di scrittura file");
  const auto boxes = OpenBoxes();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0]->text(), "Errore in fase di scrittura file");
  EXPECT_EQ(boxes[0]->icon(), QMessageBox::Information);
  // An error meanwhile has a box of its own.
  dialogs.Fail(nullptr, "failure.");
  EXPECT_EQ(OpenBoxes().size(), 2);
  for (QMessageBox* box : OpenBoxes()) box->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Records, for the whole application, which widgets a modal window blocks, as Qt tells them:
// a blocked box takes no click until the modal window closes.
class BlockWatch final : public QObject {
 public:
  BlockWatch() { QCoreApplication::instance()->installEventFilter(this); }
  ~BlockWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() == QEvent::WindowBlocked) blocked.insert(target);
    if (event->type() == QEvent::WindowUnblocked) blocked.remove(target);
    return false;
  }
  QSet<QObject*> blocked;
};

// The settings dialog and the About box are modal: a box raised under them must still take
// its OK at once, whether it is new or was already on screen.
TEST(UserDialogs, ABoxRaisedWhileAModalDialogIsOpenCanBeClosedAtOnce) {
  test::QtApp();
  QWidget mainWindow;
  mainWindow.show();
  UserDialogs dialogs;
  BlockWatch watch;
  dialogs.Fail(&mainWindow, "before.");  // on screen when the dialog opens

  QDialog settings(&mainWindow);
  settings.setWindowModality(Qt::ApplicationModal);
  settings.show();  // what exec() shows, without its own loop
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activeModalWidget(), &settings);
  for (const bool error : {true, false}) {
    SCOPED_TRACE(error ? "error box" : "notice box");
    if (error) {
      dialogs.Fail(&mainWindow, "during.");
    } else {
      dialogs.Inform(&mainWindow, "during");
    }
    QMessageBox* box = nullptr;
    for (QMessageBox* open : OpenBoxes()) {
      if (open->text().startsWith("during")) box = open;
    }
    ASSERT_NE(box, nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(watch.blocked.contains(box));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->parentWidget(), &settings);
    box->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(box->isVisible());
  }
  settings.close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(OpenBoxes().isEmpty());
}

// A failure raised while a modal dialog opens (its show event, before it is the active modal
// widget) must come above that dialog, not behind it where it stays until the dialog closes.
class FailsWhileOpening final : public QDialog {
 public:
  FailsWhileOpening(QWidget* parent, UserDialogs& dialogs) : QDialog(parent), dialogs_(dialogs) {
    setWindowModality(Qt::ApplicationModal);
  }
  QPointer<QWidget> boxParent;

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    dialogs_.Fail(parentWidget(), "'D\u00e0ti' is not a valid integer value.");
    for (QMessageBox* box : OpenBoxes()) boxParent = box->parentWidget();
  }

 private:
  UserDialogs& dialogs_;
};

TEST(UserDialogs, AFailureWhileAModalDialogOpensIsItsChild) {
  test::QtApp();
  QWidget mainWindow;
  mainWindow.show();
  UserDialogs dialogs;
  BlockWatch watch;
  FailsWhileOpening settings(&mainWindow, dialogs);
  settings.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(settings.boxParent, &settings);
  ASSERT_EQ(OpenBoxes().size(), 1);
  EXPECT_FALSE(watch.blocked.contains(OpenBoxes()[0]));
  OpenBoxes()[0]->button(QMessageBox::Ok)->click();
  settings.close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace qv::app
