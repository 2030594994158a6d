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
  # without the prefix are set aside in Ignored/, the others are analysed.
  reference_files
  # A writer's file stays young for the whole run, however long the
  # program takes to start (Wine on a busy machine takes seconds).
  printf '[Main]\nSource=in\nMinFileAge=30\n' >config.ini
  mkdir -p in Consolidated Historical_grid
  touch -d '1 minute ago' in/XY1.tra in/RE1.txt Consolidated/new.txt Historical_grid/new.xls
  touch -d '8 days ago' Consolidated/old.txt Historical_grid/old.xls
  touch in/XY2.tra  # still being written: not touched
  run
  [ "$status" -eq 0 ] || fail "exit status $status"
  for folder in Consolidated Dat_Source GridSource Historical_grid log; do
    [ -d "$folder" ] || fail "no folder $folder"
  done
  grep -q '  start-up of Dorvesta ' log/log.txt || fail "no start-up line in the log"
  grep -q '  moved in/XY1.tra to Ignored/XY1.tra: its name does not begin with the prefix "RE"' \
    log/log.txt || fail "the log does not name the file set aside"
  grep -q '  waiting: in/XY2.tra: last written less than 30 s ago' log/log.txt ||
    fail "the log does not say why in/XY2.tra waits"
  [ -e in/XY2.tra ] || fail "a file still being written was deleted"
  [ ! -e in/XY1.tra ] && [ -f Ignored/XY1.tra ] || fail "a result file without the prefix stayed"
  [ -e in/RE1.txt ] || fail "a file of another extension was touched"
  [ ! -e Consolidated/old.txt ] && [ ! -e Historical_grid/old.xls ] || fail "old files kept"
  [ -e Consolidated/new.txt ] && [ -e Historical_grid/new.xls ] || fail "new files purged"
  ;;
example)
  # The example workspace: data files become panel documents, every result
  # file is analysed into pictures, workbooks, candidate lists and uploads,
  # and nothing is reported.
  cp -a "$source_dir/examples/workspace/." .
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
settings)
  # Settings and options that would delete or miss files stop the start-up,
  # with a message naming what is wrong, and a non-zero status.
  reference_files
  mkdir in && touch -d '1 minute ago' in/RE1.tra in/XY1.tra
  for setting in 'Extension=*' 'Prefix=R*' 'Prefix=in/RE' 'Prefix=R E' 'MinFileAge=soon'; do
    printf '[Main]\nSource=in\n%s\n' "$setting" >config.ini
    run
    [ "$status" -ne 0 ] || fail "$setting was accepted"
    grep -q "setting ${setting%%=*}" err.txt || fail "the message does not name ${setting%%=*}"
  done
  # Settings the program would not read as meant: named, with what to write.
  while IFS='|' read -r setting named; do
    printf '[Main]\nSource=in\n%s\n' "$setting" >config.ini
    run
    [ "$status" -ne 0 ] || fail "$setting was accepted"
    grep -qF "$named" err.txt || fail "the message for $setting does not say: $named"
  done <<'EOF'
InfoTolls=LIS|unknown setting "InfoTolls" in [Main] (the nearest known one is InfoToLis)
Autores=BOTH ; both|setting Autores "BOTH ; both": allowed is NO, YES or BOTH
Source=again|the setting Source is given a second time (first on line 2)
EOF
  [ -e in/RE1.tra ] && [ -e in/XY1.tra ] || fail "a file was deleted"
  # --config=FILE, names outside the 8-bit code page (the Windows build takes
  # them through the wide-character calls), a folder name with an accent in
  # a file saved as UTF-8 without a byte-order mark, and the start-up line
  # that says what is off.
  mkdir Résultats-Αναλύσεις && touch -d '1 minute ago' Résultats-Αναλύσεις/XY2.tra
  printf '[Main]\nSource=R\xc3\xa9sultats-\xce\x91\xce\xbd\xce\xb1\xce\xbb\xcf\x8d\xcf\x83\xce\xb5\xce\xb9\xcf\x82\n' >ρυθμίσεις.ini
  status=0; "$dorvesta" --config=ρυθμίσεις.ini --headless --once >out.txt 2>err.txt || status=$?
  [ "$status" -eq 0 ] || fail "--config= with a UTF-8 file gave status $status"
  [ ! -e Résultats-Αναλύσεις/XY2.tra ] || fail "the folder Résultats-Αναλύσεις was not scanned"
  grep -q 'no LIS upload (InfoToLis is empty)' out.txt &&
    grep -q 'no identification (Autores=NO)' out.txt || fail "the start-up line does not say what is off"
  status=0; "$dorvesta" --config= --headless >out.txt 2>err.txt || status=$?
  [ "$status" -eq 2 ] || fail "--config= without a file gave status $status"
  status=0; "$dorvesta" --config missing.ini --headless --once >out.txt 2>err.txt || status=$?
  [ "$status" -ne 0 ] && grep -q 'missing.ini' err.txt || fail "a missing --config file was accepted"
  status=0; "$dorvesta" --config --headless >out.txt 2>err.txt || status=$?
  [ "$status" -eq 2 ] && grep -q -- '--config needs a file name' err.txt || fail "--config took --headless"
  status=0; "$dorvesta" --headless --bogus >out.txt 2>err.txt || status=$?
  [ "$status" -eq 2 ] && grep -q -- '--bogus' err.txt || fail "an unknown option was not named"
  "$dorvesta" --help >out.txt 2>err.txt || fail "--help failed"
  for option in --config --headless --once --help --version; do
    grep -q -- "$option" out.txt || fail "--help does not list $option"
  done
  "$dorvesta" --version >out.txt 2>err.txt && grep -q '^Dorvesta [0-9]' out.txt || fail "--version"
  # A failed start-up without --once exits too, so a service manager sees it.
  printf '[Main]\nSource=in\nPrefix=\n' >config.ini
  status=0; timeout 20 "$dorvesta" --config config.ini --headless >out.txt 2>err.txt || status=$?
  [ "$status" -eq 1 ] || fail "a failed start-up without --once gave status $status"
  ;;
folders)
  # A missing result folder is reported by name; a FIFO named like a result
  # file is skipped and reported, never opened.
  reference_files
  printf '[Main]\nSource=absent\n' >config.ini
  run
  [ "$status" -ne 0 ] && grep -q '"absent" (setting Source) does not exist' err.txt ||
    fail "a missing Source folder was not reported"
  # Windows folders hold no FIFOs: the rest is for POSIX systems only.
  if [ -n "${DORVESTA_UNDER_WINE:-}" ]; then echo "1 passed, 0 failed"; exit 0; fi
  mkdir in && mkfifo in/RE1.tra && touch -d '1 minute ago' in/XY1.tra
  printf '[Main]\nSource=in\n' >config.ini
  status=0; timeout 20 "$dorvesta" --config config.ini --headless --once >out.txt 2>err.txt || status=$?
  [ "$status" -eq 1 ] || fail "exit status $status with a FIFO in the result folder"
  grep -q 'in/RE1.tra: it is not a regular file' err.txt || fail "the FIFO was not reported"
  [ -p in/RE1.tra ] && [ ! -e in/XY1.tra ] && [ -f Ignored/XY1.tra ] ||
    fail "the tick did not go on past the FIFO"
  ;;
register)
  # The example workspace with an antibody register: the register keeps its
  # identifications, --history prints a patient's, --export-history writes
  # all of them; without a register setting both are refused.
  cp -a "$source_dir/examples/workspace/." .
  grep -q '^Register=register.sqlite' config.ini || fail "the example keeps no register"
  run
  [ "$status" -eq 0 ] || fail "exit status $status"
  [ -s register.sqlite ] || fail "no register file"
  "$dorvesta" --config config.ini --history P7704592 >out.txt 2>err.txt || fail "--history failed"
  grep -q '^Antibody register, patient P7704592: ' out.txt || fail "no history heading"
  grep -q '  sample 25B0012417' out.txt || fail "the history does not name the sample"
  "$dorvesta" --config config.ini --export-history all.csv >out.txt 2>err.txt ||
    fail "--export-history failed"
  head -n 1 all.csv | grep -q '^patient_id,sample,result_date,' || fail "no CSV header"
  grep -q '^P7705126,25B0012433,.*,anti-K,rule_of_three,' all.csv || fail "no anti-K line"
  sed -i 's/^Register=register.sqlite$/Register=/' config.ini
  status=0
  "$dorvesta" --config config.ini --history P7704592 >out.txt 2>err.txt || status=$?
  [ "$status" -eq 1 ] || fail "exit status $status without a register"
  grep -q 'the settings name no antibody register' err.txt || fail "no reason given"
  status=0
  "$dorvesta" --history >out.txt 2>err.txt || status=$?
  [ "$status" -eq 2 ] || fail "exit status $status without a patient"
  ;;
*)
  echo "unknown case $case_name"; exit 2 ;;
esac
echo "1 passed, 0 failed"
