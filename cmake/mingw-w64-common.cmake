# The part of the mingw-w64 cross build that both Windows targets share. A target's
# toolchain file (mingw-w64-i686.cmake, mingw-w64-x86_64.cmake) sets CMAKE_SYSTEM_PROCESSOR
# and pelorin_mingw_triple, then includes this file.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model first: std::thread and std::mutex need it.
find_program(CMAKE_C_COMPILER NAMES ${pelorin_mingw_triple}-gcc-posix ${pelorin_mingw_triple}-gcc
             REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${pelorin_mingw_triple}-g++-posix ${pelorin_mingw_triple}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${pelorin_mingw_triple}-windres REQUIRED)

# Headers and libraries come from the mingw-w64 tree only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${pelorin_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything the executable needs from the compiler's runtime (libgcc, libstdc++,
# winpthread) is linked into it, so it runs alone on the stand PC. The project adds the
# same flags for MINGW; here they also hold for the compiler checks and for GoogleTest.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs built here run under wine (ctest, test discovery). The wrapper prepares a
# quiet, headless wine prefix on first use, one for 32-bit and one for 64-bit programs.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
