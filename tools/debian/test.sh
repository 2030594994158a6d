#!/usr/bin/env bash
# Installs the Debian package (tools/debian/build.sh) into a clean folder
# tree with dpkg, as root, and tries it as a laboratory would:
#
#   tools/debian/test.sh [PACKAGE.deb]
#
# the files land where they belong and the system user owns the data folder;
# the installed program starts on its installed settings and data (a new
# installation watches nothing) and analyses the installed example; the
# service unit passes systemd-analyze verify; an upgrade keeps the edited
# settings and the data; removal takes the program and leaves the data.
# The tree holds no libraries: the installed program runs on this machine's.
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/app/checks.sh
package=${1:-$(ls build/debian/dorvesta_*.deb | head -n 1)}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; cat "$root"/*.txt 2>/dev/null || true; exit 1; }

# The clean tree: dpkg's database and the account files, nothing else. The
# maintainer scripts run outside it and work on it through DPKG_ROOT.
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/etc"
touch "$root/var/lib/dpkg/status"
printf 'root:x:0:0:root:/root:/bin/sh\n' >"$root/etc/passwd"
printf 'root:x:0:\n' >"$root/etc/group"
printf 'root:*:19000:0:99999:7:::\n' >"$root/etc/shadow"
printf 'root:*::\n' >"$root/etc/gshadow"
in_tree() { dpkg --root="$root" --force-script-chrootless --force-depends --log=/dev/null "$@"; }

status=0
in_tree -i "$package" >"$root/install.txt" 2>&1 || status=$?
check "dpkg -i gave status $status" test "$status" -eq 0
for file in usr/bin/dorvesta etc/dorvesta/config.ini lib/systemd/system/dorvesta.service \
  "var/lib/dorvesta/Code programme.xls" var/lib/dorvesta/ag.aes var/lib/dorvesta/sequence.txt \
  usr/share/dorvesta/example/config.ini usr/share/doc/dorvesta/copyright; do
  check "not installed: /$file" test -e "$root/$file"
done
check "no system user dorvesta" grep -q '^dorvesta:x:[0-9]*:[0-9]*:.*:/var/lib/dorvesta:/usr/sbin/nologin$' \
  "$root/etc/passwd"
uid=$(awk -F: '$1 == "dorvesta" { print $3 }' "$root/etc/passwd")
check "the system user's number $uid is not a system one" test "$uid" -lt 1000
check "the data folder is not the user's" test "$(stat -c %u "$root/var/lib/dorvesta")" = "$uid"
check "the settings can be read by anyone" test "$(stat -c %a "$root/etc/dorvesta/config.ini")" = 640

program=$root/usr/bin/dorvesta
run() {  # run DATA_FOLDER [OPTIONS...]: once, headless
  local data=$1
  shift
  status=0
  (cd / && "$program" --data "$data" "$@" --headless --once >"$root/out.txt" 2>"$root/err.txt") ||
    status=$?
}
# A new installation starts and watches nothing.
run "$root/var/lib/dorvesta" --config "$root/etc/dorvesta/config.ini"
check "a new installation gave status $status" test "$status" -eq 1
check "a new installation watches a folder" grep -q 'setting Source is empty' "$root/err.txt"
check "no log in the data folder" grep -q 'settings read from .*/etc/dorvesta/config.ini' \
  "$root/var/lib/dorvesta/log/log.txt"
# The example, in a copy of its own.
cp -a "$root/usr/share/dorvesta/example" "$root/var/lib/dorvesta/example"
run "$root/var/lib/dorvesta/example"
check "the installed example gave status $status" test "$status" -eq 0
check "the example left result files" test -z "$(ls "$root/var/lib/dorvesta/example/Results")"
check "the example made no report" test -n "$(ls "$root"/var/lib/dorvesta/example/Reports/*.html)"
check "the example made no upload" test -n "$(ls "$root"/var/lib/dorvesta/example/LIS/*.UPL)"

# The units the service depends on, from this machine's systemd.
mkdir -p "$root/usr/lib/systemd/system"
cp -a /usr/lib/systemd/system/*.target "$root/usr/lib/systemd/system/"
status=0
systemd-analyze verify --root="$root" --man=no /lib/systemd/system/dorvesta.service \
  >"$root/verify.txt" 2>&1 || status=$?
check "systemd-analyze verify gave status $status" test "$status" -eq 0
check "systemd-analyze verify complained" test ! -s "$root/verify.txt"

# An upgrade (the same package again) keeps the laboratory's settings and data.
printf '\n; edited by the laboratory\n' >>"$root/etc/dorvesta/config.ini"
touch "$root/var/lib/dorvesta/Consolidated/kept.txt"
status=0
in_tree -i "$package" >"$root/upgrade.txt" 2>&1 || status=$?
check "the upgrade gave status $status" test "$status" -eq 0
check "the upgrade replaced the edited settings" grep -q 'edited by the laboratory' \
  "$root/etc/dorvesta/config.ini"
check "the upgrade lost data" test -e "$root/var/lib/dorvesta/Consolidated/kept.txt"
check "the upgrade made a second user" test "$(grep -c '^dorvesta:' "$root/etc/passwd")" -eq 1

status=0
in_tree --purge dorvesta >"$root/remove.txt" 2>&1 || status=$?
check "dpkg --purge gave status $status" test "$status" -eq 0
for file in usr/bin/dorvesta etc/dorvesta/config.ini lib/systemd/system/dorvesta.service \
  usr/share/dorvesta; do
  check "left after removal: /$file" test ! -e "$root/$file"
done
check "removal took the laboratory's data" test -e "$root/var/lib/dorvesta/Consolidated/kept.txt"
passed
