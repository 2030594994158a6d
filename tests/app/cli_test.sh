#!/usr/bin/env bash
# The program as the laboratory runs it: `dorvesta --headless --once` in a
# working folder.
# Usage: cli_test.sh CASE DORVESTA SOURCE_DIR
set -euo pipefail
case_name=$1 dorvesta=$2 source_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
. "$source_dir/tests/app/checks.sh"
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
  check "exit status $status" test "$status" -eq 0
  for folder in Consolidated Dat_Source GridSource Historical_grid log; do
    check "no folder $folder" test -d "$folder"
  done
  check "no start-up line in the log" grep -q '  start-up of Dorvesta ' log/log.txt
  check "the log does not name the file set aside" grep -q \
    '  moved in/XY1.tra to Ignored/XY1.tra: its name does not begin with the prefix "RE"' log/log.txt
  check "the log does not say why in/XY2.tra waits" \
    grep -q '  waiting: in/XY2.tra: last written less than 30 s ago' log/log.txt
  check "a file still being written was deleted" test -e in/XY2.tra
  check "a result file without the prefix stayed" test ! -e in/XY1.tra
  check "a result file without the prefix was not set aside" test -f Ignored/XY1.tra
  check "a file of another extension was touched" test -e in/RE1.txt
  for old in Consolidated/old.txt Historical_grid/old.xls; do
    check "$old kept" test ! -e "$old"
  done
  for new in Consolidated/new.txt Historical_grid/new.xls; do
    check "$new purged" test -e "$new"
  done
  ;;
example)
  # The example workspace: data files become panel documents, every result
  # file is analysed into pictures, workbooks, candidate lists and uploads,
  # and nothing is reported.
  cp -a "$source_dir/examples/workspace/." .
  run
  check "exit status $status" test "$status" -eq 0
  check "antigram data files left" test -z "$(ls Dat_Source)"
  check "no import notice" grep -q "8SS5512.dat correctly imported !" out.txt
  for document in GridSource/8SS5512.xml GridSource/RC7310.xml; do
    check "no panel document $document" test -f "$document"
  done
  check "result files left unanalysed" test -z "$(ls Results/*.tra 2>/dev/null)"
  check "no resolution pictures" test -n "$(ls Pictures/Resolution/*.JPG 2>/dev/null)"
  check "no LIS upload files" test -n "$(ls LIS/*.UPL 2>/dev/null)"
  check "no historical workbooks" test -n "$(ls Historical_grid/*.xls 2>/dev/null)"
  check "no candidate lists" test -n "$(ls Consolidated/*.txt 2>/dev/null)"
  check "no identification reports" test -n "$(ls Reports/*.html 2>/dev/null)"
  ;;
damaged-table)
  reference_files
  printf '[Main]\nSource=in\n' >config.ini
  printf 'this is not a table\r\n' >ag.aes
  run
  check "a damaged ag.aes was accepted" test "$status" -ne 0
  check "the message does not name ag.aes" grep -q 'ag.aes' err.txt
  check "the password was shown" not grep -q 'Wq3!' err.txt out.txt
  ;;
missing-code-table)
  reference_files
  rm "Code programme.xls"
  printf '[Main]\nSource=in\n' >config.ini
  mkdir in && touch in/XY1.tra
  run
  check "start-up without the code table was accepted" test "$status" -ne 0
  check "the message does not name the code table" grep -q 'Code programme.xls' err.txt
  check "the cycle ran after a failed start-up" test -e in/XY1.tra
  ;;
empty-prefix)
  reference_files
  printf '[Main]\nSource=in\nPrefix=\n' >config.ini
  mkdir in && touch in/RE1.tra
  run
  check "an empty prefix was accepted" test "$status" -ne 0
  check "a result file was deleted" test -e in/RE1.tra
  ;;
settings)
  # Settings and options that would delete or miss files stop the start-up,
  # with a message naming what is wrong, and a non-zero status.
  reference_files
  mkdir in && touch -d '1 minute ago' in/RE1.tra in/XY1.tra
  for setting in 'Extension=*' 'Prefix=R*' 'Prefix=in/RE' 'Prefix=R E' 'MinFileAge=soon'; do
    printf '[Main]\nSource=in\n%s\n' "$setting" >config.ini
    run
    check "$setting was accepted" test "$status" -ne 0
    check "the message does not name ${setting%%=*}" grep -q "setting ${setting%%=*}" err.txt
  done
  # Settings the program would not read as meant: named, with what to write.
  while IFS='|' read -r setting named; do
    printf '[Main]\nSource=in\n%s\n' "$setting" >config.ini
    run
    check "$setting was accepted" test "$status" -ne 0
    check "the message for $setting does not say: $named" grep -qF "$named" err.txt
  done <<'EOF'
InfoTolls=LIS|unknown setting "InfoTolls" in [Main] (the nearest known one is InfoToLis)
Autores=BOTH ; both|setting Autores "BOTH ; both": allowed is NO, YES or BOTH
Source=again|the setting Source is given a second time (first on line 2)
EOF
  for file in in/RE1.tra in/XY1.tra; do check "$file was deleted" test -e "$file"; done
  # --config=FILE, names outside the 8-bit code page (the Windows build takes
  # them through the wide-character calls), a folder name with an accent in
  # a file saved as UTF-8 without a byte-order mark, and the start-up line
  # that says what is off.
  mkdir Résultats-Αναλύσεις && touch -d '1 minute ago' Résultats-Αναλύσεις/XY2.tra
  printf '[Main]\nSource=R\xc3\xa9sultats-\xce\x91\xce\xbd\xce\xb1\xce\xbb\xcf\x8d\xcf\x83\xce\xb5\xce\xb9\xcf\x82\n' >ρυθμίσεις.ini
  status=0; "$dorvesta" --config=ρυθμίσεις.ini --headless --once >out.txt 2>err.txt || status=$?
  check "--config= with a UTF-8 file gave status $status" test "$status" -eq 0
  check "the folder Résultats-Αναλύσεις was not scanned" test ! -e Résultats-Αναλύσεις/XY2.tra
  check "the start-up line does not say that no upload is written" \
    grep -q 'no LIS upload (InfoToLis is empty)' out.txt
  check "the start-up line does not say that nothing is identified" \
    grep -q 'no identification (Autores=NO)' out.txt
  status=0; "$dorvesta" --config= --headless >out.txt 2>err.txt || status=$?
  check "--config= without a file gave status $status" test "$status" -eq 2
  status=0; "$dorvesta" --config missing.ini --headless --once >out.txt 2>err.txt || status=$?
  check "a missing --config file was accepted" test "$status" -ne 0
  check "a missing --config file was not named" grep -q 'missing.ini' err.txt
  status=0; "$dorvesta" --config --headless >out.txt 2>err.txt || status=$?
  check "--config --headless gave status $status" test "$status" -eq 2
  check "--config took --headless" grep -q -- '--config needs a file name' err.txt
  status=0; "$dorvesta" --headless --bogus >out.txt 2>err.txt || status=$?
  check "an unknown option gave status $status" test "$status" -eq 2
  check "an unknown option was not named" grep -q -- '--bogus' err.txt
  # A service needs its data folder named; one started from a console (or
  # on Linux, where systemd runs --headless) does not run.
  status=0; "$dorvesta" --service >out.txt 2>err.txt || status=$?
  check "--service without --data gave status $status" test "$status" -eq 2
  check "--service without --data was not explained" grep -q -- '--service needs --data' err.txt
  status=0; timeout 20 "$dorvesta" --service --data . >out.txt 2>err.txt || status=$?
  check "--service from a console gave status $status" test "$status" -eq 2
  check "--service from a console was not explained" grep -q -- 'error: --service: ' err.txt
  status=0; "$dorvesta" --help >out.txt 2>err.txt || status=$?
  check "--help gave status $status" test "$status" -eq 0
  for option in --data --config --headless --once --service --help --version; do
    check "--help does not list $option" grep -q -- "$option" out.txt
  done
  status=0; "$dorvesta" --version >out.txt 2>err.txt || status=$?
  check "--version gave status $status" test "$status" -eq 0
  check "--version" grep -q '^Dorvesta [0-9]' out.txt
  # A failed start-up without --once exits too, so a service manager sees it.
  printf '[Main]\nSource=in\nPrefix=\n' >config.ini
  status=0; timeout 20 "$dorvesta" --config config.ini --headless >out.txt 2>err.txt || status=$?
  check "a failed start-up without --once gave status $status" test "$status" -eq 1
  ;;
folders)
  # A missing result folder is reported by name; a FIFO named like a result
  # file is skipped and reported, never opened.
  reference_files
  printf '[Main]\nSource=absent\n' >config.ini
  run
  check "a missing Source folder gave status $status" test "$status" -ne 0
  check "a missing Source folder was not reported" \
    grep -q '"absent" (setting Source) does not exist' err.txt
  # Windows folders hold no FIFOs: the rest is for POSIX systems only.
  if [ -n "${DORVESTA_UNDER_WINE:-}" ]; then passed; exit 0; fi
  mkdir in && mkfifo in/RE1.tra && touch -d '1 minute ago' in/XY1.tra
  printf '[Main]\nSource=in\n' >config.ini
  status=0; timeout 20 "$dorvesta" --config config.ini --headless --once >out.txt 2>err.txt || status=$?
  check "exit status $status with a FIFO in the result folder" test "$status" -eq 1
  check "the FIFO was not reported" grep -q 'in/RE1.tra: it is not a regular file' err.txt
  check "the FIFO is gone" test -p in/RE1.tra
  check "the tick did not go on past the FIFO" test ! -e in/XY1.tra
  check "the file past the FIFO was not set aside" test -f Ignored/XY1.tra
  ;;
data-folder)
  # Started from another folder (a service starts in the system's), the
  # program works in the folder --data names: its settings, reference tables
  # and working folders are there. A relative --config names a file of the
  # folder the program was started in.
  cp -a "$source_dir/examples/workspace" data
  mkdir elsewhere
  status=0
  (cd elsewhere && "$dorvesta" --data ../data --headless --once >../out.txt 2>../err.txt) || status=$?
  check "exit status $status" test "$status" -eq 0
  check "something was created where it started" test -z "$(ls -A elsewhere)"
  check "result files left unanalysed" test -z "$(ls data/Results/*.tra 2>/dev/null)"
  check "no resolution pictures" test -n "$(ls data/Pictures/Resolution/*.JPG 2>/dev/null)"
  check "the log does not name the data folder" grep -q '  data folder ".*data"' data/log/log.txt
  printf '[Main]\nSource=Results\nPrefix=\n' >elsewhere/refused.ini
  status=0
  (cd elsewhere && "$dorvesta" --data ../data --config refused.ini --headless --once \
    >../out.txt 2>../err.txt) || status=$?
  check "the settings named by --config were not read (status $status)" test "$status" -eq 1
  check "the message does not name the setting" grep -q 'setting Prefix' err.txt
  status=0; "$dorvesta" --data absent --headless --once >out.txt 2>err.txt || status=$?
  check "a missing data folder gave status $status" test "$status" -eq 1
  check "a missing data folder was not named" grep -q '"absent"' err.txt
  check "the missing data folder was created" test ! -e absent
  ;;
register)
  # The example workspace with an antibody register: the register keeps its
  # identifications, --history prints a patient's, --export-history writes
  # all of them; without a register setting both are refused.
  cp -a "$source_dir/examples/workspace/." .
  check "the example keeps no register" grep -q '^Register=register.sqlite' config.ini
  run
  check "exit status $status" test "$status" -eq 0
  check "no register file" test -s register.sqlite
  status=0; "$dorvesta" --config config.ini --history P7704592 >out.txt 2>err.txt || status=$?
  check "--history gave status $status" test "$status" -eq 0
  check "no history heading" grep -q '^Antibody register, patient P7704592: ' out.txt
  check "the history does not name the sample" grep -q '  sample 25B0012417' out.txt
  status=0; "$dorvesta" --config config.ini --export-history all.csv >out.txt 2>err.txt || status=$?
  check "--export-history gave status $status" test "$status" -eq 0
  check "no CSV header" bash -c "head -n 1 all.csv | grep -q '^patient_id,sample,result_date,'"
  check "no anti-K line" grep -q '^P7705126,25B0012433,.*,anti-K,rule_of_three,' all.csv
  sed -i 's/^Register=register.sqlite$/Register=/' config.ini
  status=0
  "$dorvesta" --config config.ini --history P7704592 >out.txt 2>err.txt || status=$?
  check "exit status $status without a register" test "$status" -eq 1
  check "no reason given" grep -q 'the settings name no antibody register' err.txt
  status=0
  "$dorvesta" --history >out.txt 2>err.txt || status=$?
  check "exit status $status without a patient" test "$status" -eq 2
  ;;
streams)
  # Closed standard streams: no output file takes their place, so no notice
  # or error text lands in a picture. Broken pipes: a failed write is
  # dropped and the run goes on to its usual status.
  cp -a "$source_dir/examples/workspace/." .
  mkdir -p saved && cp -a Dat_Source Results saved/
  mkfifo Results/RE9.tra  # reported on standard error, and skipped
  status=0; "$dorvesta" --config config.ini --headless --once <&- >&- 2>&- || status=$?
  check "exit status $status with the standard streams closed" test "$status" -eq 1
  check "no pictures" test -n "$(ls Pictures/Resolution/*.JPG 2>/dev/null)"
  if grep -rl -e 'correctly imported' -e 'RE9.tra' Pictures LIS Historical_grid Consolidated; then
    fail "a message was written into an output"
  fi
  for picture in Pictures/*/*.JPG; do
    check "$picture is no JPEG" test "$(head -c 2 "$picture" | od -An -tx1 | tr -d ' ')" = ffd8
  done
  # The three numbers stay on the null device while the program runs.
  "$dorvesta" --config config.ini --headless <&- >&- 2>&- &
  pid=$!
  for _ in $(seq 100); do
    [ "$(grep -c 'folders in use' log/log.txt)" -ge 2 ] && break  # the second start-up
    sleep 0.1
  done
  for fd in 0 1 2; do
    target=$(readlink "/proc/$pid/fd/$fd" || true)
    [ "$target" = /dev/null ] || { kill "$pid"; fail "descriptor $fd is \"$target\""; }
  done
  check "the program did not end cleanly" eval 'kill -TERM "$pid" && wait "$pid"'
  # Each broken pipe in turn, while an antigram data file waits (a notice on
  # standard output) and a damaged result file waits (an error).
  for broken in stdout stderr; do
    cp -a saved/Dat_Source saved/Results .
    status=$(python3 -c '
import os, subprocess, sys
reader, writer = os.pipe()
os.close(reader)
quiet = subprocess.DEVNULL
broken = {"stdout": {"stdout": writer, "stderr": quiet},
          "stderr": {"stdout": quiet, "stderr": writer}}[sys.argv[2]]
print(subprocess.call([sys.argv[1], "--config", "config.ini", "--headless", "--once"], **broken))
' "$dorvesta" "$broken" 2>/dev/null)
    check "exit status $status with a broken $broken pipe" test "$status" = 1
    check "the antigram data waits after a broken $broken pipe" test -z "$(ls Dat_Source)"
  done
  ;;
hangup)
  # SIGHUP, the end of the session that started it, stops the program as
  # SIGTERM does: the file in hand is finished and the exit is clean.
  cp -a "$source_dir/examples/workspace/." .
  "$dorvesta" --config config.ini --headless >out.txt 2>err.txt &
  pid=$!
  for _ in $(seq 100); do
    grep -q 'folders in use' log/log.txt 2>/dev/null && break
    sleep 0.1
  done
  kill -HUP "$pid"
  status=0; wait "$pid" || status=$?
  check "exit status $status after SIGHUP" test "$status" -eq 0
  check "a temporary file was left: $(find . -name '*.part')" test -z "$(find . -name '*.part')"
  ;;
lock)
  # Two instances started together on one workspace: one works, the other
  # refuses at once with status 1, naming the holder; no file is analysed
  # twice. A lock left by a process that is gone is taken over.
  cp -a "$source_dir/examples/workspace/." .
  "$dorvesta" --config config.ini --headless >out1.txt 2>err1.txt &
  first=$!
  "$dorvesta" --config config.ini --headless >out2.txt 2>err2.txt &
  second=$!
  for _ in $(seq 100); do
    kill -0 "$first" 2>/dev/null && kill -0 "$second" 2>/dev/null || break
    sleep 0.1
  done
  sleep 1  # the other one stays
  running=() refused=()
  for pid in "$first" "$second"; do
    if kill -0 "$pid" 2>/dev/null; then running+=("$pid"); else
      status=0; wait "$pid" || status=$?
      check "an instance ended with status $status" test "$status" -eq 1
      refused+=("$pid")
    fi
  done
  [ "${#running[@]}" -eq 1 ] && [ "${#refused[@]}" -eq 1 ] ||
    { kill "${running[@]}" 2>/dev/null; fail "${#running[@]} instances ran"; }
  grep -h -q 'in use by another instance' err1.txt err2.txt ||
    { kill "${running[0]}"; fail "the refusal does not say why"; }
  for _ in $(seq 300); do
    compgen -G 'Results/*.tra' >/dev/null || break
    sleep 0.1
  done
  kill -TERM "${running[0]}" && wait "${running[0]}" || fail "the instance did not end cleanly"
  check "a lock was left" test ! -e dorvesta.lock
  check "a lock was left in Results" test ! -e Results/dorvesta.lock
  # Each file taken once, by one of them.
  taken=$(grep -c 'taken: Results/' log/log.txt || true)
  [ "$taken" -eq "$(ls "$source_dir/examples/workspace/Results" | wc -l)" ] ||
    fail "$taken files taken of $(ls "$source_dir/examples/workspace/Results" | wc -l)"
  # A process of this machine that is gone left its lock.
  sh -c 'exit 0' & gone=$!; wait "$gone"
  printf '[Lock]\r\nhost=%s\r\npid=%s\r\nstarted=then\r\nstarted_utc=1\r\n' \
    "$(hostname)" "$gone" >dorvesta.lock
  run
  check "exit status $status over a lock left by a gone process" test "$status" -eq 0
  grep -q "took over the lock dorvesta.lock left by dorvesta on $(hostname), process $gone" \
    log/log.txt || fail "the log does not tell of the takeover"
  # After a restart of the machine its number went to another process, which
  # started after the lock.
  printf '[Lock]\r\nhost=%s\r\npid=%s\r\nstarted=then\r\nstarted_utc=1\r\n' \
    "$(hostname)" "$$" >dorvesta.lock
  run
  check "exit status $status over a lock whose number went to another process" test "$status" -eq 0
  grep -q "took over the lock dorvesta.lock left by dorvesta on $(hostname), process $$," \
    log/log.txt || fail "the log does not tell of the second takeover"
  ;;
watch)
  # A result file dropped while the program waits between its 15-second
  # ticks is taken as soon as it is old enough (MinFileAge 1 s), not at the
  # next tick.
  cp -a "$source_dir/examples/workspace/." .
  mkdir later && mv Results/* later/
  sed -i 's/^MinFileAge=.*/MinFileAge=1/' config.ini
  "$dorvesta" --config config.ini --headless >out.txt 2>err.txt &
  pid=$!
  for _ in $(seq 100); do
    grep -q 'folders in use' log/log.txt 2>/dev/null && break
    sleep 0.1
  done
  sleep 2  # past the first tick: the next is 15 seconds away
  file=$(ls later | head -1)
  cp "later/$file" "Results/$file"
  dropped=$(date +%s%N)
  for _ in $(seq 100); do
    [ -e "Results/$file" ] || break
    sleep 0.1
  done
  taken_ms=$((($(date +%s%N) - dropped) / 1000000))
  kill -TERM "$pid"; wait "$pid" || true
  check "the file was not taken within 10 seconds" test ! -e "Results/$file"
  check "the file was taken after $taken_ms ms" test "$taken_ms" -lt 6000
  echo "taken after $taken_ms ms"
  ;;
*)
  echo "unknown case $case_name"; exit 2 ;;
esac
passed
