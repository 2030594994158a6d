#!/usr/bin/env bash
# Makes the Windows package from the cross build (tools/windows/build.sh
# calls it):
#
#   tools/windows/package.sh [BUILD_DIR]   (build/windows/dorvesta by default)
#
# build/windows/dorvesta-VERSION-win64.zip holds one folder of that name:
# dorvesta.exe beside the example workspace (config.ini, the reference files,
# the working folders), the tools in tools\, the Tahoma-metric faces of
# Debian's fonts-wine in fonts\ (the pictures are then those of the Linux
# build, pixel for pixel), README-Windows.txt, and in licences\ the licence
# of everything inside: the programs link libjpeg-turbo, FreeType, SDL2,
# pugixml, SQLite and the compiler's runtime (libstdc++, libgcc, winpthreads)
# statically.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${1:-$root/build/windows/dorvesta}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "no configured build in $build" >&2; exit 1; }
name=dorvesta-$version-win64
out=$root/build/windows
stage=$out/package/$name
rm -rf "$out/package" "$out/$name.zip"
mkdir -p "$stage/tools" "$stage/fonts" "$stage/licences"

# Windows' own tools show text best with CR LF.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }

cp "$build/dorvesta.exe" "$stage/"
for source in tools/*.cc; do
  tool=$(basename "$source" .cc)
  cp "$build/$tool.exe" "$stage/tools/"
done
# Without the debugging information of the RelWithDebInfo build.
x86_64-w64-mingw32-strip "$stage/dorvesta.exe" "$stage"/tools/*.exe
cp -a examples/workspace/. "$stage/"
find "$stage" -name .keep -delete
crlf tools/windows/README-Windows.txt "$stage/README-Windows.txt"

for face in tahoma.ttf tahomabd.ttf; do
  cp "/usr/share/wine/fonts/$face" "$stage/fonts/"
done
licence() {  # licence PACKAGE FILE: the Debian copyright file of PACKAGE
  crlf "/usr/share/doc/$1/copyright" "$stage/licences/$2"
}
licence fonts-wine fonts-wine.txt
licence libjpeg62-turbo libjpeg-turbo.txt
licence libfreetype6 freetype.txt
licence libpugixml1v5 pugixml.txt
licence libsdl2-2.0-0 sdl2.txt
licence libsqlite3-0 sqlite.txt
licence mingw-w64-x86-64-dev mingw-w64-runtime-and-winpthreads.txt
licence gcc-mingw-w64-x86-64-posix-runtime gcc-runtime.txt
crlf /usr/share/common-licenses/LGPL-2.1 "$stage/licences/LGPL-2.1.txt"
crlf /usr/share/common-licenses/GPL-3 "$stage/licences/GPL-3.txt"

(cd "$out/package" && zip -q -r -X "$out/$name.zip" "$name")
rm -rf "$out/package"
echo "build/windows/$name.zip: $(du -k "$out/$name.zip" | cut -f1) KiB"
