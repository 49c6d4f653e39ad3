# Cross build for 32-bit Windows with mingw-w64 (posix thread model) from a Linux machine:
# the stand PC's executable, since the stand's controller and port libraries are 32-bit
# DLLs that only a 32-bit program can load.
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#   cmake --build build-win32
# The test programs run under 32-bit wine through the cross-compiling emulator
# (cmake/wine-run).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(pelorin_mingw_triple i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
