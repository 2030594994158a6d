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
mkdir -p Results Pictures GridSource
cp "$source_dir/examples/workspace/"{ag.aes,sequence.txt,"Code programme.xls"} .
cp "$source_dir/examples/workspace/GridSource/"*.xml GridSource/

start() {  # start [PROGRAM PREFIX...]
  DORVESTA_PRINT_WINDOW_ID=1 "$@" "$dorvesta" --config config.ini >out.txt 2>err.txt &
  pid=$!
  for _ in $(seq 1 50); do grep -q '^window' out.txt && break; sleep 0.1; done
  read -r _ _ _ position < <(grep '^window' out.txt)
  x=${position%,*} y=${position#*,}
  xdotool mousemove $((x + 600)) $((y + 300))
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
  wait_until 30 grep -q '25B0012345_0.UPL' err.txt || fail "no error about the upload"
  sleep 0.5
  import -window root screen.png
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
  awk -v e="$same" 'BEGIN { exit !(e < 0.025) }' || fail "the window and the picture differ ($same)"
  awk -v s="$same" -v o="$other" 'BEGIN { exit !(o > 2 * s) }' || fail "the comparison cannot tell pictures apart"
  kill -TERM "$pid"
  wait "$pid" || true
  ;;
close)
  printf '[Main]\nSource=Results\n' >config.ini
  start
  xdotool key alt+F4
  sleep 0.5
  xdotool key n
  # Ticks go on: a file without the prefix disappears at the next tick.
  touch Results/XYz.tra
  wait_until 25 test ! -e Results/XYz.tra || fail "no tick after answering No"
  kill -0 "$pid" || fail "the program ended after No"
  # The question waits while the next tick runs.
  xdotool key alt+F4
  touch Results/XYw.tra
  wait_until 25 test ! -e Results/XYw.tra || fail "no tick while the question waits"
  xdotool key y
  wait_until 10 bash -c "! kill -0 $pid 2>/dev/null" || fail "the program did not end after Yes"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status"
  ;;
*)
  echo "unknown case $case_name"; exit 2 ;;
esac
echo "1 passed, 0 failed"
