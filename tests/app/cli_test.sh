#!/usr/bin/env bash
# The program as the laboratory runs it: `dorvesta --headless --once` in a
# working folder.
# Usage: cli_test.sh CASE DORVESTA SOURCE_DIR
set -euo pipefail
case_name=$1 dorvesta=$2 source_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; echo "--- stdout"; cat out.txt; echo "--- stderr"; cat err.txt; exit 1; }
run() { status=0; "$dorvesta" --config config.ini --headless --once >out.txt 2>err.txt || status=$?; }
reference_files() { cp "$source_dir/examples/workspace/"{ag.aes,sequence.txt,"Code programme.xls"} .; }

case $case_name in
startup)
  # Working folders and the log appear, old files are purged, result files
  # without the prefix are deleted, the others are analysed.
  reference_files
  printf '[Main]\nSource=in\n' >config.ini
  mkdir -p in Consolidated Historical_grid
  touch in/XY1.tra in/RE1.txt Consolidated/new.txt Historical_grid/new.xls
  touch -d '8 days ago' Consolidated/old.txt Historical_grid/old.xls
  run
  [ "$status" -eq 0 ] || fail "exit status $status"
  for folder in Consolidated Dat_Source GridSource Historical_grid log; do
    [ -d "$folder" ] || fail "no folder $folder"
  done
  [ -f log/log.txt ] && [ ! -s log/log.txt ] || fail "log/log.txt is not there and empty"
  [ ! -e in/XY1.tra ] || fail "a result file without the prefix was kept"
  [ -e in/RE1.txt ] || fail "a file of another extension was touched"
  [ ! -e Consolidated/old.txt ] && [ ! -e Historical_grid/old.xls ] || fail "old files kept"
  [ -e Consolidated/new.txt ] && [ -e Historical_grid/new.xls ] || fail "new files purged"
  ;;
example)
  # The example workspace: data files become panel documents, every result
  # file is analysed into pictures, workbooks, candidate lists and uploads,
  # and nothing is reported.
  cp -r "$source_dir/examples/workspace/." .
  run
  [ "$status" -eq 0 ] || fail "exit status $status"
  [ -z "$(ls Dat_Source)" ] || fail "antigram data files left"
  grep -q "8SS5512.dat correctly imported !" out.txt || fail "no import notice"
  [ -f GridSource/8SS5512.xml ] && [ -f GridSource/RC7310.xml ] || fail "no panel documents"
  [ -z "$(ls Results/*.tra 2>/dev/null)" ] || fail "result files left unanalysed"
  [ -n "$(ls Pictures/Resolution/*.JPG 2>/dev/null)" ] || fail "no resolution pictures"
  [ -n "$(ls LIS/*.UPL 2>/dev/null)" ] || fail "no LIS upload files"
  [ -n "$(ls Historical_grid/*.xls 2>/dev/null)" ] || fail "no historical workbooks"
  [ -n "$(ls Consolidated/*.txt 2>/dev/null)" ] || fail "no candidate lists"
  [ -n "$(ls Reports/*.html 2>/dev/null)" ] || fail "no identification reports"
  ;;
damaged-table)
  reference_files
  printf '[Main]\nSource=in\n' >config.ini
  printf 'this is not a table\r\n' >ag.aes
  run
  [ "$status" -ne 0 ] || fail "a damaged ag.aes was accepted"
  grep -q 'ag.aes' err.txt || fail "the message does not name ag.aes"
  if grep -q 'Wq3!' err.txt out.txt; then fail "the password was shown"; fi
  ;;
missing-code-table)
  reference_files
  rm "Code programme.xls"
  printf '[Main]\nSource=in\n' >config.ini
  mkdir in && touch in/XY1.tra
  run
  [ "$status" -ne 0 ] || fail "start-up without the code table was accepted"
  grep -q 'Code programme.xls' err.txt || fail "the message does not name the code table"
  [ -e in/XY1.tra ] || fail "the cycle ran after a failed start-up"
  ;;
empty-prefix)
  reference_files
  printf '[Main]\nSource=in\nPrefix=\n' >config.ini
  mkdir in && touch in/RE1.tra
  run
  [ "$status" -ne 0 ] || fail "an empty prefix was accepted"
  [ -e in/RE1.tra ] || fail "a result file was deleted"
  ;;
*)
  echo "unknown case $case_name"; exit 2 ;;
esac
echo "1 passed, 0 failed"
