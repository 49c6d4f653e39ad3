# Cross build for 64-bit Windows with mingw-w64 (posix thread model) from a Linux machine,
# for stands whose controller and port libraries are 64-bit DLLs:
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#   cmake --build build-win64
# The test programs run under wine through the cross-compiling emulator (cmake/wine-run).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(pelorin_mingw_triple x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
