#pragma once
// The platform the suites were built for (set by CMake), for the few cases whose expected
// result is the platform's own: Windows matches file names without regard to case, for one.
// A case that cannot hold on one platform skips there with its reason:
//   if (test::kWindowsBuild) GTEST_SKIP() << "why";
namespace qv::test {

inline constexpr bool kWindowsBuild = QV_TEST_WINDOWS_BUILD;

}  // namespace qv::test
