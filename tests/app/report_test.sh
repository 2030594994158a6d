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
fail() { echo "FAIL: $*"; cat "$work"/*.txt 2>/dev/null || true; exit 1; }
run() {  # run FOLDER: the program once in a copy of the workspace
  (cd "$1" && "$dorvesta" --config config.ini --headless --once >"$work/out.txt" 2>"$work/err.txt") ||
    fail "the program failed in $1"
  # Warnings (a file waiting for its lot's antigram) are not errors.
  ! grep -v '^dorvesta: warning: ' "$work/err.txt" >/dev/null || fail "errors reported"
}
check() { python3 "$source_dir/tests/app/report_examples.py" "$1" "$2/Reports" || fail "stage $1"; }
later=RE20250317101233_0003.tra  # the panel of the sample screened in 0002

cp -a "$source_dir/examples/workspace" "$work/first"
grep -q '^ReportDest=Reports' "$work/first/config.ini" || fail "the example does not write reports"
mkdir "$work/aside"
mv "$work/first/Results/$later" "$work/aside/"
run "$work/first"

case $case_name in
example)
  check first "$work/first"
  cp -a "$work/first" "$work/lost"
  rm "$work/lost/Reports/25B0012417.cells.txt"
  for copy in first lost; do
    cp -p "$work/aside/$later" "$work/$copy/Results/"
    run "$work/$copy"
  done
  check panel "$work/first"
  check lost "$work/lost"
  ;;
browser)
  page="$work/first/Reports/25B0012448.html"
  [ -f "$page" ] || fail "no page for 25B0012448"
  chrome() {
    timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
      --disable-background-networking --disable-component-update --disable-sync \
      --user-data-dir="$(mktemp -d -p "$work")" --hide-scrollbars "$@" "file://$page"
  }
  chrome --dump-dom >"$work/dom.html" 2>"$work/chrome-err.log" || fail "chromium could not load the page"
  for part in '<h2>Cells tested</h2>' '<h2>Rule-out audit</h2>' '<h2>Probability</h2>' \
              '<h2>Explanation</h2>' '<h2>Cells of other lots to test next</h2>' '<h2>Patient</h2>' \
              'every conclusion below is to be reviewed' 'anti-E (not confirmed) + anti-K (3+3 met)' \
              '1/165' '64.6 % Caucasian'; do
    grep -qF -- "$part" "$work/dom.html" || fail "the page shows no \"$part\""
  done
  [ "$(grep -o '<table' "$work/dom.html" | wc -l)" -eq 7 ] || fail "not the seven tables of the page"
  chrome --window-size=1400,2100 --screenshot="$work/page.png" >/dev/null 2>&1 ||
    fail "no screenshot"
  [ "$(identify -format '%w %h' "$work/page.png")" = "1400 2100" ] || fail "screenshot size"
  # Not a blank picture: the red headings are there.
  colours=$(convert "$work/page.png" -format '%k' info:)
  [ "$colours" -gt 50 ] || fail "the screenshot holds $colours colours"
  if [ -n "${KEEP_PICTURE:-}" ]; then cp "$work/page.png" "$KEEP_PICTURE"; fi
  ;;
*)
  echo "unknown case $case_name"; exit 2 ;;
esac
echo "1 passed, 0 failed"
