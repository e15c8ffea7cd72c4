#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "QtApp.h"
#include "app/AboutBox.h"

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
    EXPECT_EQ(box->LbConfigFile()->text(), QString("Configurazione: ") + kConfig);
    // "Ok" closes the box, and a closed box releases itself.
    box->findChild<QPushButton*>("BtChiudi")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
  }
}

}  // namespace
}  // namespace qv::app
