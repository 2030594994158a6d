#!/usr/bin/env bash
# The window of the Windows build under Wine, on a virtual X server, after
# it analysed the example workspace:
#
#   tools/windows/window-screenshot.sh [OUTPUT.png]
#
# (doc/pictures/window-windows.png by default). Needs the cross build
# (tools/windows/build.sh), xvfb-run, xdotool and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
output=${1:-$root/doc/pictures/window-windows.png}
program=$root/build/windows/dorvesta/dorvesta.exe
[ -f "$program" ] || { echo "no $program: run tools/windows/build.sh first" >&2; exit 1; }

if [ -z "${INSIDE_XVFB:-}" ]; then
  export INSIDE_XVFB=1
  # A program with a window fails to start while the Wine server of a
  # program without one lingers.
  "$root/tools/windows/wine-run" --fresh-server cmd /c exit 0 >/dev/null 2>&1 || true
  wineserver -w
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$output"
fi

work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
cp -a examples/workspace/. "$work/"
cd "$work"
DORVESTA_PRINT_WINDOW_ID=1 "$root/tools/windows/wine-run" "$program" --config config.ini \
  >out.txt 2>err.txt &
pid=$!
# The window opens, then the tick analyses every result file.
for _ in $(seq 1 600); do
  grep -q '^window' out.txt && [ -z "$(ls Results/*.tra 2>/dev/null)" ] && break
  sleep 0.1
done
grep -q '^window' out.txt || { cat out.txt err.txt; echo "no window" >&2; exit 1; }
sleep 2  # the last picture is presented
import -window root "$output"
# The window's frame and client area, without the empty screen around them.
convert "$output" -trim +repage "$output"
echo "$output: $(identify -format '%wx%h' "$output")"
