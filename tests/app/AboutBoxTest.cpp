#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>

#include "QtApp.h"
#include "app/AboutBox.h"
#include "app/QtTranslations.h"

namespace qv::app {
namespace {

TEST(AboutBox, LineIsTitleVerAndTheFileVersionAsGiven) {
  test::QtApp();
  constexpr const char* kConfig = "/home/u/.config/quorvane/quorvane.INI";
  for (const auto& [version, line] :
       {std::pair{"2.10.0.305", "Quorvane Ver. 2.10.0.305"}, std::pair{"", "Quorvane Ver. "}}) {
    QPointer<TFAbout> box = new TFAbout([v = std::string(version)] { return v; },
                                        [] { return std::string(kConfig); },
                                        nullptr);
    EXPECT_EQ(box->windowTitle(), "About");
    EXPECT_EQ(box->LbNameVer()->text(), "NomeApp");
    box->show();
    EXPECT_EQ(box->LbNameVer()->text(), line);
    // The path may wrap after any separator (zero-width spaces), and reads whole once they go.
    EXPECT_EQ(box->LbConfigFile()->text().remove(QChar(0x200B)),
              QString("Configurazione: ") + kConfig);
    EXPECT_EQ(box->LbConfigFile()->text().count(QChar(0x200B)), 5);  // one per "/"
    // "Ok" closes the box, and a closed box releases itself.
    box->findChild<QPushButton*>("BtChiudi")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
  }
}

TEST(AboutBox, OpensInTheMiddleOfTheScreen) {
  test::QtApp();
  QPointer<TFAbout> box = new TFAbout([] { return std::string("1.6.0.0"); },
                                      [] { return std::string("/x/quorvane.INI"); }, nullptr);
  box->show();
  const QRect screen = box->screen()->availableGeometry();
  EXPECT_LE((box->frameGeometry().center() - screen.center()).manhattanLength(), 2);
  box->close();
  delete box;
}

// The quit question's Yes/No, and every other button Qt draws, read in Italian.
TEST(QtTranslations, QtsOwnButtonsReadInItalian) {
  test::QtApp();
  QTranslator* italian = ItalianQtTranslator(nullptr);
  ASSERT_NE(italian, nullptr) << "Qt's Italian catalogue (qt6-translations-l10n) is missing";
  QCoreApplication::installTranslator(italian);
  QMessageBox question(QMessageBox::Question, "Quorvane", "Interrompere Quorvane ",
                       QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(question.button(QMessageBox::Yes)->text().remove('&'), QString::fromUtf8("S\u00ec"));
  EXPECT_EQ(question.button(QMessageBox::No)->text().remove('&'), "No");
  QCoreApplication::removeTranslator(italian);
  delete italian;
}

}  // namespace
}  // namespace qv::app
