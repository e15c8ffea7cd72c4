# Warnings are ours to keep at zero; they apply to our targets only, never to system headers.
function(qv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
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
  target_precompile_headers(${name} REUSE_FROM qv_testsupport)
  # The cases' own names identify them; a printed parameter would add a byte dump to the name.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ${ARG_PROPERTIES})
endfunction()
