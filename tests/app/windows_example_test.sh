#!/usr/bin/env bash
# The Windows build does the work of the Linux build: both run
# `--headless --once` on a copy of the example workspace, and every output
# of the Windows run is the Linux run's: uploads, candidate lists, panel
# documents, reports and every other text byte for byte, workbooks by
# content (what xlrd reads of them), pictures pixel for pixel. Only the log
# differs (its times and the program's path).
# Usage: windows_example_test.sh LINUX_DORVESTA WINDOWS_DORVESTA SOURCE_DIR
# WINDOWS_DORVESTA is a command that runs dorvesta.exe (under Wine).
set -euo pipefail
linux=$1 windows=$2 source_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

for system in linux windows; do
  cp -a "$source_dir/examples/workspace" "$work/$system"
done
for system in linux windows; do
  program=${!system}
  (cd "$work/$system" && "$program" --config config.ini --headless --once \
    >"$work/$system.out" 2>"$work/$system.err") || { cat "$work/$system.err"; fail "the $system run failed"; }
done
# Windows' C runtime writes text to standard output with CR LF.
tr -d '\r' <"$work/windows.out" | diff "$work/linux.out" - || fail "standard output differs"

outputs() { (cd "$1" && find . -type f ! -path ./log/log.txt | LC_ALL=C sort); }
diff <(outputs "$work/linux") <(outputs "$work/windows") || fail "the runs wrote different files"
[ "$(outputs "$work/linux" | grep -c -E '\.(JPG|xls|UPL)$')" -gt 10 ] || fail "too few outputs"

compared=0
while IFS= read -r file; do
  a=$work/linux/$file b=$work/windows/$file
  case $file in
  *.xls)
    describe() { python3 "$source_dir/tests/fixtures/xls_describe.py" "$1"; }
    [ "$(describe "$a")" = "$(describe "$b")" ] || fail "$file: the workbooks differ"
    ;;
  *.JPG | *.jpg)
    differing=$(compare -metric AE "$a" "$b" null: 2>&1) || true
    [ "$differing" = 0 ] || fail "$file: $differing pixels differ"
    ;;
  *)
    cmp "$a" "$b" || fail "$file differs"
    ;;
  esac
  compared=$((compared + 1))
done < <(outputs "$work/linux")
echo "$compared files compared"
echo "1 passed, 0 failed"
