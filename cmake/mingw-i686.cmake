# Cross build of the Windows plug-ins with Debian's mingw-w64 (i686):
#   cmake -S . -B build-win --toolchain cmake/mingw-i686.cmake -DVX_IMAGE_DIR=build/images
# The module images come from a Linux build (VX_IMAGE_DIR, or a Linux
# sub-build when it is not given); the shell, the host libraries, vxhost and
# the test hosts are built here. Wine runs the results (CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VX_MINGW_PREFIX i686-w64-mingw32)
# The posix thread model: std::thread and std::mutex (winpthread, linked
# statically like the rest of the runtime).
set(CMAKE_C_COMPILER ${VX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VX_MINGW_PREFIX}-g++-posix)
set(CMAKE_ASM_COMPILER ${VX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_RC_COMPILER ${VX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(VX_WINE wine)
if(VX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VX_WINE})
endif()
