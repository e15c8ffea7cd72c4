# Warnings are ours to keep at zero; they apply to our targets only, never to system headers.
function(qv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# The suites reuse one set of precompiled headers, made with the test kit's base library; the
# files that use it must be compiled with the settings it was made with. Position-independent,
# as Qt asks of the code that uses it. And without GCC 12's bounds warnings: through a
# precompiled header it no longer sees that the string code it inlines comes from a system
# header, and warns about its own copies (known false alarms on string concatenation at -O2);
# the sanitizer builds check the suites' real bounds at run time.
function(qv_suite_compile_options target)
  if(NOT WIN32)
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow
                                             -Wno-stringop-overread)
  endif()
endfunction()

# qv_add_test(name SOURCES ... LIBS ... [PROPERTIES ...]): one GoogleTest executable, linked to
# the core libraries it names, its cases registered with CTest when the tests run (not at build
# time, so sanitizer builds never execute code during the build).
function(qv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  qv_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qv_testsupport GTest::gtest GTest::gmock
                        GTest::gtest_main)
  qv_suite_compile_options(${name})
  target_precompile_headers(${name} REUSE_FROM qv_testsupport)
  # The cases' own names identify them; a printed parameter or type would only lengthen them.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       NO_PRETTY_TYPES
                       PROPERTIES ${ARG_PROPERTIES})
endfunction()
