#!/usr/bin/env bash
# The identification reports of the example workspace, as `./run` writes them
# (with the pan-reactive sample of tests/fixtures beside its result files):
#   example   the worked examples come out of the program's own JSON
#             (report_examples.py), for the files in their order, for the
#             panel file that carries its sample's screen, and for the same
#             file once the screen's evidence file is lost;
#   browser   every page read by a conforming HTML parser (report_page_check.py:
#             the decision first, no code shown raw, the proposal's columns
#             outlined); the pages of the anti-E + anti-K and the pan-reactive
#             samples load in headless Chromium and show their tables, and a
#             special typing of 300 characters does not widen the page;
#   print     every page printed to PDF by headless Chromium: its pages, their
#             size and text, and their pictures (report_print_check.py);
#   index     the folder's index.html in headless Chromium: its rows, their
#             links, and searches typed into its box (index_search_check.py).
# With KEEP_PICTURES=FOLDER the screenshots and a printed page are kept there.
# Usage: report_test.sh example|browser|print|index DORVESTA SOURCE_DIR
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
cp -p "$source_dir/tests/fixtures/RE20250318143005_0007.tra" "$work/first/Results/"
run "$work/first"
# Debian's Python has html5lib; another python3 may come first on the path.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
chrome() {  # chrome PAGE OPTIONS...: headless Chromium on a page of the report folder
  local page=$1
  shift
  local sandbox=()
  [ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)  # Chromium refuses to run as root with it
  timeout 120 chromium --headless "${sandbox[@]}" --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$(mktemp -d -p "$work")" --hide-scrollbars "$@" "file://$page" \
    2>>"$work/chrome-err.log"
}
keep() {  # keep FILE NAME [trim]: a picture for doc/, with KEEP_PICTURES set
  [ -n "${KEEP_PICTURES:-}" ] || return 0
  if [ "${3:-}" = trim ]; then  # a screenshot without the window's empty part
    convert "$1" -trim +repage -bordercolor white -border 16 "$KEEP_PICTURES/$2"
  else
    cp "$1" "$KEEP_PICTURES/$2"
  fi
}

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
  check "the pages as an HTML parser reads them" \
    "$python" "$source_dir/tests/app/report_page_check.py" "$work/first/Reports"
  for sample in 25B0012448 25B0012470; do
    page="$work/first/Reports/$sample.html"
    status=0
    chrome "$page" --dump-dom >"$work/dom.html" || status=$?
    check "chromium could not load $sample (status $status)" test "$status" -eq 0
    for part in '<h2>Proposal</h2>' '<h2>Patient</h2>' '<h2>Cells tested</h2>' \
                '<h2>Excluded antibodies</h2>' 'every conclusion below is to be reviewed' \
                'Performed by'; do
      check "the page of $sample shows no \"$part\"" grep -qF -- "$part" "$work/dom.html"
    done
    status=0
    chrome "$page" --window-size=1400,3000 --screenshot="$work/$sample.png" >/dev/null || status=$?
    check "no screenshot of $sample (status $status)" test "$status" -eq 0
    check "screenshot size" test "$(identify -format "%w %h" "$work/$sample.png")" = "1400 3000"
    # Not a blank picture: the red headings and the yellow reactions are there.
    colours=$(convert "$work/$sample.png" -format '%k' info:)
    check "the screenshot of $sample holds $colours colours" test "$colours" -gt 50
  done
  for part in 'Proposed: anti-E + anti-K' '1/165' '64.6 % Caucasian'; do
    check "no \"$part\"" grep -qF -- "$part" "$work/first/Reports/25B0012448.html"
  done
  check "the pan-reactive page does not say so" \
    grep -qF 'Pan-reactive: every tested cell reacted' "$work/first/Reports/25B0012470.html"
  check "a long special typing widens the page" \
    "$python" "$source_dir/tests/app/report_width_check.py" "$work/first/Reports/25B0012448.html" \
    "$(mktemp -d -p "$work")"
  keep "$work/25B0012448.png" identification-report-anti-e-anti-k.png trim
  keep "$work/25B0012470.png" identification-report-pan-reactive.png trim
  ;;
print)
  mkdir "$work/pdf"
  for page in "$work"/first/Reports/25B*.html; do
    sample=$(basename "$page" .html)
    status=0
    chrome "$page" --no-pdf-header-footer --print-to-pdf="$work/pdf/$sample.pdf" >/dev/null ||
      status=$?
    check "chromium could not print $sample (status $status)" test "$status" -eq 0
  done
  check "the printed reports" \
    "$python" "$source_dir/tests/app/report_print_check.py" "$work/first/Reports" "$work/pdf" \
    25B0012401=3 25B0012417=5 25B0012433=4 25B0012448=4 25B0012470=4
  if [ -n "${KEEP_PICTURES:-}" ]; then
    pdftoppm -r 72 -f 1 -l 2 -png "$work/pdf/25B0012448.pdf" "$work/printed"
    keep "$work/printed-1.png" identification-report-printed-page-1.png
    keep "$work/printed-2.png" identification-report-printed-page-2.png
  fi
  ;;
index)
  index="$work/first/Reports/index.html"
  check "no index.html in the report folder" test -f "$index"
  check "the index in a browser" \
    "$python" "$source_dir/tests/app/index_search_check.py" "$work/first/Reports" \
    "$(mktemp -d -p "$work")"
  if [ -n "${KEEP_PICTURES:-}" ]; then
    status=0
    chrome "$index" --window-size=1400,520 --screenshot="$work/index.png" >/dev/null || status=$?
    check "no screenshot of the index (status $status)" test "$status" -eq 0
    keep "$work/index.png" identification-report-index.png trim
  fi
  ;;
*)
  echo "unknown case $case_name"; exit 2 ;;
esac
passed
