#pragma once
// The one QApplication of a GUI test run: made before the first test, gone after the last.
class QApplication;

namespace qv::app::test {

QApplication& QtApp();

}  // namespace qv::app::test
