#!/usr/bin/env bash
# The window under a virtual X server (xvfb-run), driven with xdotool:
#   picture   the window on screen and the picture saved at the same moment
#             are one drawing;
#   close     the close question answered No keeps the program and its ticks
#             running; answered Yes, the program ends with status 0.
# Usage: window_test.sh picture|close DORVESTA SOURCE_DIR
set -euo pipefail
case_name=$1 dorvesta=$2 source_dir=$3

if [ -z "${INSIDE_XVFB:-}" ]; then
  export INSIDE_XVFB=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
. "$source_dir/tests/app/checks.sh"
mkdir -p Results Pictures GridSource
cp "$source_dir/examples/workspace/"{ag.aes,sequence.txt,"Code programme.xls"} .
cp "$source_dir/examples/workspace/GridSource/"*.xml GridSource/

integers() { local n; for n in "$@"; do [[ $n =~ ^-?[0-9]+$ ]] || return 1; done; }
start() {  # start [PROGRAM PREFIX...]
  DORVESTA_PRINT_WINDOW_ID=1 "$@" "$dorvesta" --config config.ini >out.txt 2>err.txt &
  pid=$!
  check "the program printed no window line" wait_until 30 grep -q "^window" out.txt
  # Windows' C runtime ends the line with CR LF.
  read -r _ _ _ position < <(grep '^window' out.txt | tr -d '\r')
  x=${position%,*} y=${position#*,}
  check "no position in \"$position\"" integers "$x" "$y"
  check "the pointer cannot be moved" xdotool mousemove $((x + 600)) $((y + 300))
}
wait_until() {  # wait_until SECONDS COMMAND...: true once COMMAND succeeds
  local limit=$(( $1 * 10 )); shift
  for _ in $(seq 1 "$limit"); do "$@" && return 0; sleep 0.1; done
  return 1
}
fail() { echo "FAIL: $*"; cat out.txt err.txt; kill "$pid" 2>/dev/null || true; exit 1; }

case $case_name in
picture)
  # A folder stands where the sample's first upload file would go: the
  # upload after the panel's resolution picture fails, and the window keeps
  # showing that moment with the error box over it. On one processor the
  # outputs are written in the analysis's own order, so the failure stops
  # the analysis right there.
  printf '[Main]\nSource=Results\nResolvDest=Pictures\nAutores=YES\nInfoToLis=LIS\n' >config.ini
  mkdir -p LIS/25B0012345_0.UPL
  cp -p "$source_dir/tests/fixtures/RE20250314094812_0001.tra" Results/
  touch -d '1 minute ago' Results/*.tra
  start taskset -c 0
  check "no error about the upload" wait_until 30 grep -q '25B0012345_0.UPL' err.txt
  sleep 0.5
  check "no screenshot" import -window root screen.png
  panel=$(ls Pictures/*PANEL\ C*.JPG) || fail "no picture of the panel saved"
  screen=$(ls Pictures/*SURGISCREEN*.JPG) || fail "no picture of the screen saved"
  # Compare the header and the top of the panel grid (the error box sits in
  # the middle of the window). The pictures are JPEG: a small difference
  # remains; the picture of the other panel, taken earlier, differs clearly.
  top() { convert "$1" -crop "1078x250+$2+$3" +repage "$4"; }
  difference() { compare -metric MAE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true; }
  top screen.png "$x" "$y" window-top.png
  top "$panel" 0 0 panel-top.png
  top "$screen" 0 0 screen-top.png
  same=$(difference window-top.png panel-top.png)
  other=$(difference window-top.png screen-top.png)
  echo "mean absolute difference: $same with the picture of that moment, $other with the earlier one"
  check "the window and the picture differ ($same)" \
    awk -v e="$same" 'BEGIN { exit !(e ~ /^[0-9.e-]+$/ && e < 0.025) }'
  check "the comparison cannot tell pictures apart ($other)" \
    awk -v s="$same" -v o="$other" 'BEGIN { exit !(o ~ /^[0-9.e-]+$/ && o > 2 * s) }'
  kill -TERM "$pid"
  wait "$pid" || true
  ;;
close)
  printf '[Main]\nSource=Results\n' >config.ini
  start
  check "the key alt+F4 cannot be sent" xdotool key alt+F4
  sleep 0.5
  check "the key n cannot be sent" xdotool key n
  # Ticks go on: a file without the prefix disappears at the next tick.
  touch Results/XYz.tra
  check "no tick after answering No" wait_until 25 test ! -e Results/XYz.tra
  check "the program ended after No" kill -0 "$pid"
  # The question waits while the next tick runs.
  check "the key alt+F4 cannot be sent" xdotool key alt+F4
  touch Results/XYw.tra
  check "no tick while the question waits" wait_until 25 test ! -e Results/XYw.tra
  check "the key y cannot be sent" xdotool key y
  check "the program did not end after Yes" wait_until 10 bash -c "! kill -0 $pid 2>/dev/null"
  status=0
  wait "$pid" || status=$?
  check "exit status $status" test "$status" -eq 0
  ;;
*)
  echo "unknown case $case_name"; exit 2 ;;
esac
passed
