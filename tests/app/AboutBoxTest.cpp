#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>
#include <memory>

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
    QPointer<AboutBox> box = new AboutBox([v = std::string(version)] { return v; },
                                          [] { return std::string(kConfig); }, nullptr);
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

// A per-user install keeps its INI deep in the user's profile: the box shows the whole path,
// every line of it above "Ok", however many lines it takes, whichever separator it has; also
// in a larger font, as Windows' own is and as users with weak sight set it, and under a style
// with Windows' wider margins.
TEST(AboutBox, ShowsALongPathWhole) {
  test::QtApp();
  const char* const paths[] = {
      "C:\\Users\\Administrator\\AppData\\Local\\Programs\\Quorvane\\quorvane.INI",
      "C:\\Users\\\xD0\x9C\xD0\xB0\xD1\x80\xD0\xB8\xD1\x8F "
      "\xD0\x94\xD0\xBE\xD0\xBB\xD0\xB3\xD0\xBE\xD1\x80\xD1\x83\xD0\xBA\xD0\xBE"
      "\xD0\xB2\xD0\xB0\\AppData\\Local\\Programs\\Quorvane\\Dati\\Magazzino "
      "centrale\\quorvane.INI",
      "/home/operatore/.local/share/applications/quorvane/postazioni/magazzino/quorvane.INI",
      "\\\\server\\condivisa\\Reparto spedizioni\\Postazioni di raccolta\\Banco numero 3\\"
      "Terminali portatili\\Configurazioni in uso\\Quorvane\\quorvane.INI",
  };
  for (const char* path : paths) {
    for (const auto& [points, style] :
         {std::pair{0, ""}, std::pair{14, ""}, std::pair{0, "Windows"}, std::pair{14, "Windows"}}) {
      SCOPED_TRACE(std::string(path) + " at " + std::to_string(points) + " points, style " + style);
      QPointer<AboutBox> box = new AboutBox([] { return std::string("1.6.0.0"); },
                                            [path] { return std::string(path); }, nullptr);
      if (points > 0) box->setFont(QFont(box->font().family(), points));
      std::unique_ptr<QStyle> ownStyle(*style ? QStyleFactory::create(style) : nullptr);
      if (ownStyle) box->setStyle(ownStyle.get());
      box->show();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      const QLabel* label = box->LbConfigFile();
      EXPECT_EQ(label->text().remove(QChar(0x200B)),
                QString("Configurazione: ") + QString::fromUtf8(path));
      const QRect place(label->mapTo(box, QPoint(0, 0)), label->size());
      // Inside the box's margins: a label that reaches the edge is cut by the frame's border.
      EXPECT_TRUE(box->layout()->contentsRect().contains(place))
          << place.right() << " past " << box->layout()->contentsRect().right();
      EXPECT_GE(label->height(), label->heightForWidth(label->width()));
      const auto* ok = box->findChild<QPushButton*>("BtChiudi");
      EXPECT_LT(place.bottom(), ok->mapTo(box, QPoint(0, 0)).y());
      EXPECT_TRUE(box->rect().contains(QRect(ok->mapTo(box, QPoint(0, 0)), ok->size())));
      EXPECT_GE(box->width(), 397);
      EXPECT_GE(box->height(), 179);
      delete box;
    }
  }
}

TEST(AboutBox, OpensInTheMiddleOfTheScreen) {
  test::QtApp();
  QPointer<AboutBox> box = new AboutBox([] { return std::string("1.6.0.0"); },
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
