#!/usr/bin/env bash
# Tries the Windows installer under Wine as a laboratory's IT would, in a
# Wine prefix of its own (build/windows/wine-msi, made afresh):
#
#   tools/windows/msi-test.sh [INSTALLER.msi]
#
# msiexec installs it: the program lands in Program Files, the data folder
# of a new installation in ProgramData, and the service starts on it (a new
# installation watches nothing, which the service reports); the service,
# stopped, given the example and started again, analyses it and is stopped;
# an upgrade to a newer version keeps the edited settings and the data and
# starts the service again; removal takes the program and the service and
# leaves the data; the installed program carries its version, manifest and
# icon. What Wine cannot show is listed in README-Windows.txt.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
. tests/app/checks.sh
installer=${1:-$(ls build/windows/dorvesta-*-x64.msi | head -n 1)}
version=$(basename "$installer" | sed -n 's/^dorvesta-\(.*\)-x64\.msi$/\1/p')
export DORVESTA_WINEPREFIX=$root/build/windows/wine-msi
scratch=$(mktemp -d)
wine=$root/tools/windows/wine-run
cleanup() {
  "$wine" --stop-server >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  tail -n 20 "$scratch"/*.txt "$data/log/log.txt" 2>/dev/null || true
  exit 1
}
windows_path() { printf 'Z:%s\n' "$1" | tr / '\\'; }
program=$DORVESTA_WINEPREFIX/drive_c/Program\ Files/Dorvesta
data=$DORVESTA_WINEPREFIX/drive_c/ProgramData/Dorvesta
until_true() {  # until_true SECONDS COMMAND...
  local limit=$(($1 * 2))
  shift
  for _ in $(seq 1 "$limit"); do "$@" && return 0; sleep 0.5; done
  return 1
}
logged() { grep -q -- "$1" "$data/log/log.txt" 2>/dev/null; }
run() {  # run NAME COMMAND...: status in $status, output in NAME.txt
  local name=$1
  shift
  status=0
  timeout 300 "$@" >"$scratch/$name.txt" 2>&1 || status=$?
}

"$wine" --stop-server >/dev/null 2>&1 || true
rm -rf "$DORVESTA_WINEPREFIX"
"$wine" --keep-server

run install "$wine" msiexec /i "$(windows_path "$root/$installer")" /qn
check "msiexec /i gave status $status" test "$status" -eq 0
for file in dorvesta.exe README-Windows.txt fonts/tahoma.ttf tools/make-result-file.exe \
  licences/dorvesta.txt example/config.ini data/config.ini; do
  check "not installed: Program Files/Dorvesta/$file" test -f "$program/$file"
done
# The program's version resource, manifest and icon.
check "no version $version in the program's resources" \
  bash -c 'strings -el "$1" | grep -qx "$2"' _ "$program/dorvesta.exe" "$version"
for setting in 'level="asInvoker"' '>PerMonitorV2<' '<longPathAware[^>]*>true<'; do
  check "the manifest lacks $setting" bash -c 'strings "$1" | grep -q "$2"' _ "$program/dorvesta.exe" "$setting"
done
check "the program has no icon" bash -c \
  'x86_64-w64-mingw32-windres -i "$1" -O rc | grep -q "RT_GROUP_ICON"' _ "$program/dorvesta.exe"
for file in config.ini ag.aes sequence.txt "Code programme.xls"; do
  check "not in the data folder: $file" test -f "$data/$file"
done
check "the new installation's settings watch a folder" grep -qxE $'Source=\r?' "$data/config.ini"
check "the service did not start" until_true 60 logged 'start-up of Dorvesta'
check "the service did not work in the data folder" logged 'data folder "C:\\ProgramData\\Dorvesta"'
check "the service did not say that nothing is watched" until_true 30 logged 'setting Source is empty'

# The example, through the service.
run stop "$wine" net stop Dorvesta
check "net stop gave status $status" test "$status" -eq 0
cp -a "$program/example/." "$data/"
touch -d '1 minute ago' "$data"/Results/*.tra
check "the service did not log its stop" until_true 30 logged 'stopped on request'
# The service manager may still be noting the stop.
check "net start failed" until_true 30 "$wine" net start Dorvesta
check "the service left the example's result files" \
  until_true 180 bash -c '[ -z "$(ls "$1"/Results/*.tra 2>/dev/null)" ]' _ "$data"
check "the service wrote no upload" test -n "$(ls "$data"/LIS/*.UPL)"
check "the service wrote no report" test -n "$(ls "$data"/Reports/*.html)"
run stop-example "$wine" net stop Dorvesta
check "net stop after the example gave status $status" test "$status" -eq 0
check "the service did not stop after the example" \
  until_true 30 bash -c '[ "$(grep -c "stopped on request" "$1")" -ge 2 ]' _ "$data/log/log.txt"

# An upgrade: the same program as a newer version.
printf '; edited by the laboratory\r\n' >>"$data/config.ini"
mkdir "$scratch/newer"
(cd "$scratch/newer" && unzip -q "$root/build/windows/dorvesta-$version-win64.zip")
newer_version=$(echo "$version" | awk -F. '{ printf "%d.%d.%d.%d", $1, $2, $3 + 1, $4 }')
tools/windows/msi.sh "$scratch/newer/dorvesta-$version-win64" "$newer_version" \
  "$scratch/dorvesta-$newer_version-x64.msi" >/dev/null 2>&1
run upgrade "$wine" msiexec /i "$(windows_path "$scratch/dorvesta-$newer_version-x64.msi")" /qn
check "the upgrade gave status $status" test "$status" -eq 0
check "the upgrade replaced the edited settings" grep -q 'edited by the laboratory' "$data/config.ini"
check "the upgrade lost the data" test -n "$(ls "$data"/Reports/*.html)"
check "the upgrade took the program" test -f "$program/dorvesta.exe"
check "the service did not start after the upgrade" \
  until_true 60 bash -c '[ "$(grep -c "start-up of Dorvesta" "$1")" -ge 3 ]' _ "$data/log/log.txt"

# Removal, as IT does it: the service stopped first. (Under Wine a removal
# that stops the service itself can find its program still exiting and
# leave dorvesta.exe behind; README-Windows.txt asks to check it.)
run stop-upgraded "$wine" net stop Dorvesta
check "net stop after the upgrade gave status $status" test "$status" -eq 0
service_ended() {
  local pid
  for pid in $(pgrep -f 'dorvesta\.exe --service' || true); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$DORVESTA_WINEPREFIX" && return 1
  done
  return 0
}
check "the service's program did not end" until_true 30 service_ended
run remove "$wine" msiexec /x "$(windows_path "$scratch/dorvesta-$newer_version-x64.msi")" /qn
check "msiexec /x gave status $status" test "$status" -eq 0
check "removal left the program" test ! -e "$program/dorvesta.exe"
check "removal took the laboratory's data" test -f "$data/config.ini"
check "removal took the laboratory's reports" test -n "$(ls "$data"/Reports/*.html)"
run query "$wine" net start Dorvesta
check "the service is still there after removal" test "$status" -ne 0
passed
