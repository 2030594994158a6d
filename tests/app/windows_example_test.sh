#!/usr/bin/env bash
# The Windows build does the work of the Linux build: both run
# `--headless --once` on a copy of the example workspace, and every output
# of the Windows run is the Linux run's: uploads, candidate lists, panel
# documents, reports and every other text byte for byte, workbooks by
# content (what xlrd reads of them), the antibody register by the entries it
# exports, pictures pixel for pixel. The moment a
# file was written (the uploads' header, the reports' "written") is each
# run's own local time: it must fall within that run. The log differs (its
# times and the program's path) and is left out.
# Usage: windows_example_test.sh LINUX_DORVESTA WINDOWS_DORVESTA SOURCE_DIR
# WINDOWS_DORVESTA is a command that runs dorvesta.exe (under Wine).
set -euo pipefail
linux=$1 windows=$2 source_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$source_dir/tests/app/checks.sh"

for system in linux windows; do
  cp -a "$source_dir/examples/workspace" "$work/$system"
done
for system in linux windows; do
  program=${!system}
  date +%Y%m%d%H%M%S >"$work/$system.start"
  status=0
  (cd "$work/$system" && "$program" --config config.ini --headless --once \
    >"$work/$system.out" 2>"$work/$system.err") || { status=$?; cat "$work/$system.err"; }
  check "the $system run failed (status $status)" test "$status" -eq 0
  date +%Y%m%d%H%M%S >"$work/$system.end"
done
# Windows' C runtime writes text to standard output with CR LF.
check "standard output differs" diff "$work/linux.out" <(tr -d '\r' <"$work/windows.out")

outputs() { (cd "$1" && find . -type f ! -path ./log/log.txt | LC_ALL=C sort); }
check "the runs wrote different files" diff <(outputs "$work/linux") <(outputs "$work/windows")
check "too few outputs" test "$(outputs "$work/linux" | grep -c -E '\.(JPG|xls|UPL|html)$')" -gt 20

# The moments of writing, as yyyymmddhhnnss, one a line; and the file
# without them.
# The report folder's index holds them too: each row's (its rows file,
# its page's day and time) and the index's own ("Written ...").
stamps() {
  sed -n -E 's/^H\|.*\|LIS2-A\|([0-9]{14}).*/\1/p; s/.*"generated": "([0-9]{14})".*/\1/p
    s|.*Written</th><td>([0-9]{2})/([0-9]{2})/([0-9]{4}) ([0-9]{2}):([0-9]{2}):([0-9]{2}).*|\3\2\1\4\5\6|p
    s|.*Written ([0-9]{2})/([0-9]{2})/([0-9]{4}) ([0-9]{2}):([0-9]{2}):([0-9]{2})\..*|\3\2\1\4\5\6|p
    s/^([0-9]{14})\t.*/\1/p' "$1"
}
unstamped() {
  sed -E 's/^(H\|.*\|LIS2-A\|)[0-9]{14}/\1TIME/; s/"generated": "[0-9]{14}"/"generated": TIME/g
    s|(Written</th><td>)[0-9/]{10} [0-9:]{8}|\1TIME|; s|Written [0-9/]{10} [0-9:]{8}\.|Written TIME.|
    s|(<tr class="sample[a-z ]*"><td>)[0-9:]{5}</td>|\1TIME</td>|g
    s|(<tr class="dayhead"><th colspan="7">)[0-9/]{10}</th>|\1DAY</th>|g; s/^[0-9]{14}\t/TIME\t/' "$1"
}
within() {  # within SYSTEM FILE: its stamps fall within the run of SYSTEM
  local stamp
  for stamp in $(stamps "$work/$1/$2"); do
    check "$2: written at $stamp, before the $1 run" test ! "$stamp" \< "$(cat "$work/$1.start")"
    check "$2: written at $stamp, after the $1 run" test ! "$stamp" \> "$(cat "$work/$1.end")"
  done
}
# Debian's Python has xlrd; another python3 may come first on the path.
python=python3
"$python" -c 'import xlrd' 2>/dev/null || python=/usr/bin/python3
describe() {  # what xlrd reads of a workbook
  "$python" "$source_dir/tests/fixtures/xls_describe.py" "$1" >"$2" || fail "xlrd cannot read $1"
}

compared=0 stamped=0
while IFS= read -r file; do
  a=$work/linux/$file b=$work/windows/$file
  case $file in
  *.xls)
    describe "$a" "$work/a.txt"
    describe "$b" "$work/b.txt"
    check "$file: the workbooks differ" cmp -s "$work/a.txt" "$work/b.txt"
    ;;
  *.sqlite)
    # The register by what it holds, as each program exports it, without the
    # moment each entry was recorded (each run's own).
    for system in linux windows; do
      program=${!system}
      (cd "$work/$system" && "$program" --config config.ini --export-history history.csv \
        >/dev/null 2>&1) || fail "$file: the $system program cannot export it"
      cut -d, -f4 --complement "$work/$system/history.csv" >"$work/$system.csv"
      rm "$work/$system/history.csv"
    done
    check "$file: too few entries" test "$(wc -l <"$work/linux.csv")" -gt 3
    check "$file: the registers differ" cmp -s "$work/linux.csv" "$work/windows.csv"
    ;;
  *.JPG | *.jpg)
    differing=$(compare -metric AE "$a" "$b" null: 2>&1) || true
    check "$file: $differing pixels differ" test "$differing" = 0
    ;;
  *)
    if [ -n "$(stamps "$a")" ]; then
      within linux "$file"
      within windows "$file"
      check "$file differs" cmp -s <(unstamped "$a") <(unstamped "$b")
      stamped=$((stamped + 1))
    else
      check "$file differs" cmp "$a" "$b"
    fi
    ;;
  esac
  compared=$((compared + 1))
done < <(outputs "$work/linux")
echo "$compared files compared, $stamped of them with the moment they were written"
passed
