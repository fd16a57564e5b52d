# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads
# variant, which has std::thread and std::mutex) and runs the built programs
# under Wine. Used by scripts/windows.sh:
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(md2conv_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${md2conv_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${md2conv_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${md2conv_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${md2conv_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: the .exe needs no MinGW DLLs beside it on a Windows machine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest and gtest_discover_tests start the .exe files through Wine, with a
# Wine prefix in the build folder so that the build never touches ~/.wine.
find_program(MD2CONV_WINE NAMES wine64 wine
             PATHS /usr/lib/wine /usr/lib64/wine /opt/wine-stable/bin
             DOC "Wine, to run the cross-built programs")
if(MD2CONV_WINE)
  set(MD2CONV_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${MD2CONV_WINE} ${MD2CONV_WINE_PREFIX})
endif()
