#pragma once
// Invariant checks of the fuzz targets. A broken invariant prints what broke and aborts, so
// libFuzzer keeps the input as a crash. Unlike assert(), the checks stay on in every build.
//
//   FUZZ_CHECK(condition)   aborts with the condition's text when it is false
#include <cstdio>
#include <cstdlib>

namespace qv::fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", what, file, line);
  std::abort();
}

}  // namespace qv::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::qv::fuzz::Fail(#condition, __FILE__, __LINE__))
