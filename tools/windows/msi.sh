#!/usr/bin/env bash
# Makes the Windows installer from the package's folder (tools/windows/package.sh
# calls it):
#
#   tools/windows/msi.sh STAGE VERSION OUTPUT.msi
#
# STAGE holds program\, data\, example\ and README-Windows.txt as the zip
# has them; tools/windows/dorvesta.wxs says where each goes. wixl (msitools)
# builds the installer; wixl-heat lists the files of each folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
stage=$1 version=$2 output=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# heat NAME DIRECTORY_REF VAR PREFIX FIND_ARGUMENTS...: the components of
# the files that find lists in STAGE (paths without PREFIX), as NAME.
heat() {
  local name=$1 ref=$2 var=$3 prefix=$4
  shift 4
  (cd "$stage" && find "$@" -type f | LC_ALL=C sort) |
    wixl-heat --var "var.$var" --directory-ref "$ref" --component-group "$name" -p "$prefix" \
      --win64 >"$scratch/$name.wxs"
}
heat ProgramFiles INSTALLDIR ProgramStage program/ program ! -path program/dorvesta.exe
# The example, and the data of a new installation, which the installer
# copies into the data folder when that has no settings yet.
# An installer holds no empty folder: each output folder keeps a file.
find "$stage/data" "$stage/example" -type d -empty -exec touch {}/.keep \;
heat ExampleFiles INSTALLDIR Stage "" example data

# wixl takes the files' paths relative to the folder it runs in.
cp app/windows/dorvesta.ico "$scratch/"
cp tools/windows/dorvesta.wxs "$scratch/"
output=$(cd "$(dirname "$output")" && pwd)/$(basename "$output")
cd "$stage"
wixl --arch x64 -D Version="$version" -D Win64=yes -D Icon="$(realpath --relative-to=. "$scratch")/dorvesta.ico" \
  -D Stage=. -D ProgramStage=program -o "$output" "$scratch"/*.wxs
