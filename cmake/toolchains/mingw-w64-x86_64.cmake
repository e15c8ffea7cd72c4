# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix-threads compilers, which
# give std::thread and std::mutex). Use: cmake -DCMAKE_TOOLCHAIN_FILE=<this file> ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QV_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QV_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QV_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime libraries go into each executable, so a test runs under Wine (or is copied to a
# Windows machine) without the compiler's DLLs beside it. The program itself is built with Qt's
# DLLs (QV_CORE_ONLY=OFF), which use the runtime DLLs: it shares those instead of carrying a
# second copy of the C++ runtime.
if(NOT DEFINED QV_CORE_ONLY OR QV_CORE_ONLY)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

# Tests run through Wine; ctest and gtest_discover_tests prefix every command with this.
find_program(QV_WINE wine)
if(QV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QV_WINE})
endif()
