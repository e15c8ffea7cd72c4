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

// The usual INI keeps "Quorvane Mutex", which an installer and an older copy know; another INI
// has a mutex of its own, one per file whatever the letter case it is named in.
TEST(InstanceLock, EachNamedIniHasAMutexOfItsOwn) {
  const std::string a = InstanceLock::PathForConfig("C:\\Quorvane\\Linee\\cassa.INI");
  EXPECT_TRUE(a.starts_with("Global\\Quorvane Mutex ")) << a;
  EXPECT_EQ(InstanceLock::PathForConfig(""), "Quorvane Mutex");
  EXPECT_EQ(a, InstanceLock::PathForConfig("c:\\quorvane\\linee\\CASSA.ini"));
  EXPECT_NE(a, InstanceLock::PathForConfig("C:\\Quorvane\\Linee\\banco.INI"));
  const InstanceLock first(a);
  EXPECT_EQ(first.State(), InstanceState::kFirst);
  EXPECT_EQ(InstanceLock(a).State(), InstanceState::kAlreadyRunning);
  EXPECT_EQ(InstanceLock(InstanceLock::PathForConfig("C:\\Quorvane\\Linee\\banco.INI")).State(),
            InstanceState::kFirst);
}

// The holder's line lives as long as its mutex: the service's is read by a later desktop start.
TEST(InstanceLock, TheSecondHolderLearnsWhoIsFirst) {
  const std::string name = "Quorvane Mutex holder test " + std::to_string(GetCurrentProcessId());
  for (const InstanceRole role : {InstanceRole::kService, InstanceRole::kDesktop}) {
    std::optional<InstanceLock> first(std::in_place, name, role);
    ASSERT_EQ(first->State(), InstanceState::kFirst);
    const InstanceLock second(name);
    ASSERT_EQ(second.State(), InstanceState::kAlreadyRunning);
    ASSERT_TRUE(second.Holder());
    EXPECT_EQ(second.Holder()->role, role);
    EXPECT_EQ(second.Holder()->pid, static_cast<long>(GetCurrentProcessId()));
    first.reset();
    EXPECT_EQ(InstanceLock(name).State(), InstanceState::kFirst);
  }
}

TEST(InstanceLock, ANameTheSystemRefusesLetsTheProgramGoOn) {
  // A backslash names a namespace, and this one does not exist.
  EXPECT_EQ(InstanceLock("NoSuchNamespace\\Quorvane Mutex").State(), InstanceState::kUnchecked);
  EXPECT_EQ(InstanceLock("").State(), InstanceState::kUnchecked);
}

}  // namespace
}  // namespace qv::app
