#!/usr/bin/env bash
# vxfx in one command on a fresh Debian machine:
#   ./run.sh demo [DIR]   build, then render the demo reel of every effect into DIR (default out/)
#   ./run.sh test         build, then run the test suite
#   ./run.sh test-sanitize  the same with AddressSanitizer and UndefinedBehaviorSanitizer
#   ./run.sh windows      build the Windows package, build-win/vxfx-windows.zip
# Installs what the build and the tests need (g++-multilib, cmake, googletest,
# 32-bit MPFR, frei0r-plugins-dev, melt, ffmpeg; mingw-w64 and 32-bit Wine for
# the Windows build and its tests) when it is missing.
set -euo pipefail
cd "$(dirname "$0")"

need_packages() {
  local missing=()
  command -v cmake >/dev/null || missing+=(cmake)
  command -v g++ >/dev/null || missing+=(g++)
  [ -e /usr/lib/gcc/x86_64-linux-gnu/12/32/libstdc++.so ] || \
    ls /usr/lib/gcc/*/*/32/libstdc++.so >/dev/null 2>&1 || missing+=(g++-multilib)
  [ -d /usr/src/googletest ] || missing+=(googletest)
  # The math library's test compares it with MPFR, in the 32-bit build.
  [ -e /usr/lib/i386-linux-gnu/libmpfr.so ] || missing+=(libmpfr-dev:i386 libgmp-dev:i386)
  # vxhost reads and writes every format but .y4m through ffmpeg; its tests run it.
  command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || missing+=(ffmpeg)
  # The frei0r adapters and their tests in the editors' own programs.
  [ -e /usr/include/frei0r.h ] || missing+=(frei0r-plugins-dev)
  command -v melt >/dev/null || missing+=(melt)
  # The Windows build: the mingw-w64 cross compiler, and 32-bit Wine to run it.
  command -v i686-w64-mingw32-g++-posix >/dev/null || missing+=(mingw-w64)
  command -v wine >/dev/null || missing+=(wine)
  dpkg -s wine32:i386 >/dev/null 2>&1 || missing+=(wine32:i386)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}" >&2
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    case " ${missing[*]}" in
      *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386 ;;
    esac
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

build() {   # build DIR [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}

# The Windows build embeds the module images of the Linux build in build/.
build_windows() {
  build build
  build build-win --toolchain cmake/mingw-i686.cmake -DVX_IMAGE_DIR="$PWD/build/images"
}

need_packages
case "${1:-}" in
  demo)
    build build
    ./build/host/vxhost demo -o "${2:-out}"
    ;;
  test)
    build_windows
    ctest --test-dir build --output-on-failure -j"$(nproc)"
    ctest --test-dir build-win --output-on-failure -j"$(nproc)"
    ;;
  test-sanitize)
    build build-sanitize -DVX_SANITIZE=ON
    ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
    ;;
  windows)
    build_windows
    cmake --build build-win --target windows_package
    ;;
  *)
    echo "usage: ./run.sh demo [DIR] | test | test-sanitize | windows" >&2
    exit 2
    ;;
esac
