#pragma once
// The one QApplication of a GUI test run, made on first use on the calling (main) thread.
class QApplication;

namespace qv::app::test {

QApplication& QtApp();

}  // namespace qv::app::test
