#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "QtApp.h"
#include "app/TransferStatusWindow.h"

namespace qv::app {
namespace {

TEST(TransferStatusWindow, PlacesEveryFigureAndCancelAsks) {
  test::QtApp();
  int cancels = 0;
  TransferStatusWindow window([&] { ++cancels; }, nullptr);
  EXPECT_EQ(window.windowTitle(), kTransferStatusCaption);

  TransferStatusText text;
  text.protocol = "Kermit";
  text.fileName = "nineteen-chars.tx...";
  text.throughput = "   91 CPS";
  text.statusMessage = "Non \xE8 pronto";  // status texts are cp1252
  text.progressPercent = 46;
  window.Fill(text);
  EXPECT_EQ(window.Figure("Protocol:")->text(), "Kermit");
  EXPECT_EQ(window.Figure("File name:")->text(), "nineteen-chars.tx...");
  EXPECT_EQ(window.Figure("Throughput:")->text(), "   91 CPS");
  EXPECT_EQ(window.Figure("Status:")->text(), QString::fromUtf8("Non \u00e8 pronto"));
  EXPECT_EQ(window.Progress()->value(), 46);
  // A state without a text (the end of the transfer) leaves the last status up.
  text.statusMessage.clear();
  text.progressPercent = 100;
  window.Fill(text);
  EXPECT_EQ(window.Figure("Status:")->text(), QString::fromUtf8("Non \u00e8 pronto"));
  EXPECT_EQ(window.Progress()->value(), 100);

  window.findChild<QPushButton*>()->click();
  EXPECT_EQ(cancels, 1);
}

}  // namespace
}  // namespace qv::app
