// The single-instance lock on Windows is the named mutex: a second holder sees the first, and
// the name is free again once the first lets go (as it is when its process ends).
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <optional>
#include <string>

#include "app/InstanceLock.h"

namespace qv::app {
namespace {

TEST(InstanceLock, TheNamedMutexHasTheProductsName) {
  EXPECT_EQ(InstanceLock::DefaultPath(), "Quorvane Mutex");
}

TEST(InstanceLock, SecondHolderSeesTheFirstAndTheLockFreesWithIt) {
  // A name of this test's own, so a program running on the same desktop is never disturbed.
  const std::string name = "Quorvane Mutex test " + std::to_string(GetCurrentProcessId());
  std::optional<InstanceLock> first(std::in_place, name);
  EXPECT_EQ(first->State(), InstanceState::kFirst);
  EXPECT_EQ(InstanceLock(name).State(), InstanceState::kAlreadyRunning);
  HANDLE other = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
  EXPECT_NE(other, nullptr) << "the mutex is visible to other programs by its name";
  if (other != nullptr) CloseHandle(other);
  first.reset();
  EXPECT_EQ(InstanceLock(name).State(), InstanceState::kFirst);
}

TEST(InstanceLock, ANameTheSystemRefusesLetsTheProgramGoOn) {
  // A backslash names a namespace, and this one does not exist.
  EXPECT_EQ(InstanceLock("NoSuchNamespace\\Quorvane Mutex").State(), InstanceState::kUnchecked);
  EXPECT_EQ(InstanceLock("").State(), InstanceState::kUnchecked);
}

}  // namespace
}  // namespace qv::app
