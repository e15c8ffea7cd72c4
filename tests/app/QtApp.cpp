#include "QtApp.h"

#include <QApplication>

namespace qv::app::test {

QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "app_gui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

}  // namespace qv::app::test
