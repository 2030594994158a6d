#!/usr/bin/env bash
# Makes the Windows package from the cross build (tools/windows/build.sh
# calls it):
#
#   tools/windows/package.sh [BUILD_DIR]   (build/windows/dorvesta by default)
#
# build/windows/dorvesta-VERSION-win64.zip holds one folder of that name, in
# the layout the installer gives an installation, program apart from data:
#   program\  dorvesta.exe, the tools in tools\, the Tahoma-metric faces of
#              Debian's fonts-wine in fonts\ (the pictures are then those of
#              the Linux build, pixel for pixel), and in licences\ the licence
#              of everything inside: the programs link libjpeg-turbo,
#              FreeType, SDL2, pugixml, SQLite and the compiler's runtime
#              (libstdc++, libgcc, winpthreads) statically;
#   data\     the laboratory's: config.ini of a new installation (it watches
#              nothing until edited), the reference files, the empty output
#              folders it names;
#   example\  the example workspace with its own config.ini, which nothing
#              watches unless it is named with --data;
#   dorvesta.cmd, which starts program\dorvesta.exe on data\, and
#   README-Windows.txt.
# An upgrade replaces program\ and leaves data\ alone.
# build/windows/dorvesta-VERSION-x64.msi installs the same (tools/windows/msi.sh).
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
mkdir -p "$stage/program/tools" "$stage/program/fonts" "$stage/program/licences"

# Windows' own tools show text best with CR LF.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }

cp "$build/dorvesta.exe" "$stage/program/"
for source in tools/*.cc; do
  tool=$(basename "$source" .cc)
  cp "$build/$tool.exe" "$stage/program/tools/"
done
# Without the debugging information of the RelWithDebInfo build.
x86_64-w64-mingw32-strip "$stage/program/dorvesta.exe" "$stage"/program/tools/*.exe
for face in tahoma.ttf tahomabd.ttf; do
  cp "/usr/share/wine/fonts/$face" "$stage/program/fonts/"
done
licence() {  # licence PACKAGE FILE: the Debian copyright file of PACKAGE
  crlf "/usr/share/doc/$1/copyright" "$stage/program/licences/$2"
}
licence fonts-wine fonts-wine.txt
licence libjpeg62-turbo libjpeg-turbo.txt
licence libfreetype6 freetype.txt
licence libpugixml1v5 pugixml.txt
licence libsdl2-2.0-0 sdl2.txt
licence libsqlite3-0 sqlite.txt
licence mingw-w64-x86-64-dev mingw-w64-runtime-and-winpthreads.txt
licence gcc-mingw-w64-x86-64-posix-runtime gcc-runtime.txt
crlf /usr/share/common-licenses/LGPL-2.1 "$stage/program/licences/LGPL-2.1.txt"
crlf /usr/share/common-licenses/GPL-3 "$stage/program/licences/GPL-3.txt"
crlf LICENSE "$stage/program/licences/dorvesta.txt"

# The data of a new installation (tools/installation lists it).
tools/installation/data-folder.sh "$stage/data"
find "$stage/data" -name config.ini -exec sh -c 'sed -i "s/\r\$//; s/\$/\r/" "$1"' _ {} \;
cp -a examples/workspace "$stage/example"
find "$stage" -name .keep -delete
crlf tools/windows/README-Windows.txt "$stage/README-Windows.txt"
printf '@rem Starts Dorvesta on the data folder beside it; options are passed on.\r\n@"%%~dp0program\\dorvesta.exe" --data "%%~dp0data" %%*\r\n' \
  >"$stage/dorvesta.cmd"

(cd "$out/package" && zip -q -r -X "$out/$name.zip" "$name")
echo "build/windows/$name.zip: $(du -k "$out/$name.zip" | cut -f1) KiB"
# The installer: the same files, in the same layout.
rm "$stage/dorvesta.cmd"
rm -f "$out"/dorvesta-*-x64.msi
tools/windows/msi.sh "$stage" "$version" "$out/dorvesta-$version-x64.msi"
rm -rf "$out/package"
echo "build/windows/dorvesta-$version-x64.msi: $(du -k "$out/dorvesta-$version-x64.msi" | cut -f1) KiB"
