#pragma once
// A test on a desktop of its own: the fixture of the typing suites, over a desktop type that
// opens in Open() (failing or skipping the test, saying why) and closes when it goes.
#include <gtest/gtest.h>

namespace qv::test {

template <class Desktop>
class DesktopTest : public testing::Test {
 protected:
  void SetUp() override { desktop_.Open(); }

  Desktop desktop_;
};

}  // namespace qv::test
