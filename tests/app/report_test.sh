#!/usr/bin/env bash
# The identification reports of the example workspace, as `./run` writes them:
#   example   the worked examples come out of the program's own JSON
#             (report_examples.py), for the files in their order, for the
#             panel file that carries its sample's screen, and for the same
#             file once the screen's evidence file is lost;
#   browser   the page of the anti-E + anti-K sample loads in headless
#             Chromium and shows its tables; with KEEP_PICTURE=FILE the
#             screenshot is kept there.
# Usage: report_test.sh example|browser DORVESTA SOURCE_DIR
set -euo pipefail
case_name=$1 dorvesta=$2 source_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$source_dir/tests/app/checks.sh"
fail() { echo "FAIL: $*"; cat "$work"/*.txt 2>/dev/null || true; exit 1; }
run() {  # run FOLDER: the program once in a copy of the workspace
  local status=0
  (cd "$1" && "$dorvesta" --config config.ini --headless --once >"$work/out.txt" 2>"$work/err.txt") ||
    status=$?
  check "the program failed in $1 (status $status)" test "$status" -eq 0
  # Warnings (a file waiting for its lot's antigram) are not errors.
  check "errors reported" not grep -v '^dorvesta: warning: ' "$work/err.txt"
}
examples() {  # examples STAGE FOLDER: the worked examples of that stage
  check "stage $1" python3 "$source_dir/tests/app/report_examples.py" "$1" "$2/Reports"
}
later=RE20250317101233_0003.tra  # the panel of the sample screened in 0002

cp -a "$source_dir/examples/workspace" "$work/first"
check "the example does not write reports" grep -q '^ReportDest=Reports' "$work/first/config.ini"
mkdir "$work/aside"
mv "$work/first/Results/$later" "$work/aside/"
run "$work/first"

case $case_name in
example)
  examples first "$work/first"
  cp -a "$work/first" "$work/lost"
  rm "$work/lost/Reports/25B0012417.cells.txt"
  for copy in first lost; do
    cp -p "$work/aside/$later" "$work/$copy/Results/"
    run "$work/$copy"
  done
  examples panel "$work/first"
  examples lost "$work/lost"
  ;;
browser)
  page="$work/first/Reports/25B0012448.html"
  check "no page for 25B0012448" test -f "$page"
  chrome() {
    timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
      --disable-background-networking --disable-component-update --disable-sync \
      --user-data-dir="$(mktemp -d -p "$work")" --hide-scrollbars "$@" "file://$page"
  }
  status=0
  chrome --dump-dom >"$work/dom.html" 2>"$work/chrome-err.log" || status=$?
  check "chromium could not load the page (status $status)" test "$status" -eq 0
  for part in '<h2>Cells tested</h2>' '<h2>Rule-out audit</h2>' '<h2>Probability</h2>' \
              '<h2>Explanation</h2>' '<h2>Cells of other lots to test next</h2>' '<h2>Patient</h2>' \
              'every conclusion below is to be reviewed' 'anti-E (not confirmed) + anti-K (3+3 met)' \
              '1/165' '64.6 % Caucasian'; do
    check "the page shows no \"$part\"" grep -qF -- "$part" "$work/dom.html"
  done
  check "not the seven tables of the page" test "$(grep -o '<table' "$work/dom.html" | wc -l)" -eq 7
  status=0
  chrome --window-size=1400,2100 --screenshot="$work/page.png" >/dev/null 2>&1 || status=$?
  check "no screenshot (status $status)" test "$status" -eq 0
  check "screenshot size" test "$(identify -format '%w %h' "$work/page.png")" = "1400 2100"
  # Not a blank picture: the red headings are there.
  colours=$(convert "$work/page.png" -format '%k' info:)
  check "the screenshot holds $colours colours" test "$colours" -gt 50
  if [ -n "${KEEP_PICTURE:-}" ]; then cp "$work/page.png" "$KEEP_PICTURE"; fi
  ;;
*)
  echo "unknown case $case_name"; exit 2 ;;
esac
passed
