#include "QtApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace qv::app::test {

namespace {

// The application lives from before the first test to after the last one, and is gone before
// the process exits: Qt must not be torn down by exit handlers after its own statics.
class QtAppEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }
  QApplication& App() { return *app_; }

 private:
  int argc_ = 1;
  char name_[14] = "app_gui_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

QtAppEnvironment* const environment =
    static_cast<QtAppEnvironment*>(::testing::AddGlobalTestEnvironment(new QtAppEnvironment));

}  // namespace

QApplication& QtApp() { return environment->App(); }

}  // namespace qv::app::test
