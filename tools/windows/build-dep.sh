#!/usr/bin/env bash
# Fetches one of the program's dependencies from Debian's source packages and
# builds it static for Windows (tools/windows/build.sh runs it as root):
#
#   tools/windows/build-dep.sh SOURCE_PACKAGE VERSION SOURCE_DIR WORK_DIR PREFIX
#
# VERSION is the Debian version of the source package to fetch.
# SOURCE_DIR and WORK_DIR are made anew; the library, its headers and the
# files that find them are installed into PREFIX.
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 SOURCE_PACKAGE VERSION SOURCE_DIR WORK_DIR PREFIX" >&2; exit 2; }
name=$1 version=$2 source=$3 work=$4 prefix=$5
cd "$(dirname "$0")/../.."
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)

start=$(date +%s)
phase() { echo "=== $1 after $(($(date +%s) - start)) s"; }

# The source, with Debian's patches applied.
download=$source.download
rm -rf "$download" "$source" "$work"
mkdir -p "$download"
(cd "$download" && apt-get source -qq --download-only "$name=$version")
dpkg-source --no-check -x "$download/${name}_${version#*:}.dsc" "$download/tree"
mv "$download/tree" "$source"
rm -rf "$download"
phase "fetched"

cmake_configure() {  # cmake_configure [CMAKE OPTIONS...]
  cmake -S "$source" -B "$work" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF \
    "$@"
  phase "configured"
}

cmake_build() {  # cmake_build [CMAKE OPTIONS...]
  cmake_configure "$@"
  cmake --build "$work" -j"$jobs"
  phase "built"
  cmake --install "$work"
}

case $name in
  libjpeg-turbo)
    # The library alone: its command-line tools are not needed.
    cmake_configure -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DREQUIRE_SIMD=ON \
      -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
    cmake --build "$work" --target jpeg-static -j"$jobs"
    phase "built"
    mkdir -p "$prefix/lib" "$prefix/include"
    cp "$work/libjpeg.a" "$prefix/lib/"
    cp "$work/jconfig.h" "$source/jpeglib.h" "$source/jmorecfg.h" "$source/jerror.h" \
      "$prefix/include/"
    ;;
  freetype)
    # No outside libraries: FreeType's own zlib still reads compressed fonts; no PNG
    # colour glyphs, WOFF2 or HarfBuzz (Debian's own build has no HarfBuzz either).
    cmake_build -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
      -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
    ;;
  libsdl2)
    # A window, its events and the software renderer: nothing else.
    cmake_build -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
      -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
      -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF \
      -DSDL_DIRECTX=OFF -DSDL_RENDER_D3D=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF
    ;;
  pugixml)
    # The library alone, without its tests.
    cmake_build -DPUGIXML_BUILD_TESTS=OFF
    ;;
  googletest)
    cmake_build -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
    ;;
  sqlite3)
    # The source tree makes its one-file form (sqlite3.c, sqlite3.h) with
    # tools it builds and runs here (and tclsh); that file is then compiled
    # for Windows into the library alone.
    mkdir -p "$work/native"
    (cd "$work/native" && "$source/configure" --disable-tcl >/dev/null &&
      make -j"$jobs" sqlite3.c sqlite3.h >/dev/null)
    phase "amalgamated"
    x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
      -c "$work/native/sqlite3.c" -o "$work/sqlite3.o"
    x86_64-w64-mingw32-ar rcs "$work/libsqlite3.a" "$work/sqlite3.o"
    phase "built"
    mkdir -p "$prefix/lib" "$prefix/include"
    cp "$work/libsqlite3.a" "$prefix/lib/"
    cp "$work/native/sqlite3.h" "$source/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null ||
      cp "$work/native/sqlite3.h" "$prefix/include/"
    ;;
  *)
    echo "no recipe for $name" >&2
    exit 2
    ;;
esac

# Only libraries, headers and the files that find them are kept.
rm -rf "$prefix/bin" "$prefix/share" "$prefix/doc" "$prefix/man"
phase "installed"
