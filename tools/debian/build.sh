#!/usr/bin/env bash
# Makes the Debian package of the Linux build (tools/build.sh first):
#
#   tools/debian/build.sh [BUILD_DIR]     (build/ by default)
#
# build/debian/dorvesta_VERSION_amd64.deb installs
#   /usr/bin/dorvesta                       the program
#   /etc/dorvesta/config.ini                the settings (a configuration file:
#                                           an upgrade keeps the laboratory's)
#   /var/lib/dorvesta/                      the data folder, made from
#                                           /usr/share/dorvesta/data on first
#                                           installation and never replaced:
#                                           reference tables, working folders,
#                                           log
#   /usr/share/dorvesta/example/            the example workspace, watched by
#                                           nothing
#   /lib/systemd/system/dorvesta.service    the headless mode as a service of the
#                                           system user "dorvesta"
#   /usr/share/doc/dorvesta/                README, the formats, the licence
# Its dependencies are the libraries the program links (dpkg-shlibdeps) and
# the Tahoma-metric faces its pictures are drawn with.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${1:-$root/build}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "no configured build in $build" >&2; exit 1; }
[ -x "$build/dorvesta" ] || { echo "no program in $build" >&2; exit 1; }
out=$root/build/debian
stage=$out/stage
rm -rf "$stage" "$out"/dorvesta_*.deb
mkdir -p "$stage/DEBIAN" "$stage/usr/bin" "$stage/etc/dorvesta" "$stage/lib/systemd/system" \
  "$stage/usr/share/dorvesta" "$stage/usr/share/doc/dorvesta"

install -m 0755 "$build/dorvesta" "$stage/usr/bin/dorvesta"
strip --strip-unneeded "$stage/usr/bin/dorvesta"
install -m 0644 tools/installation/config.ini "$stage/etc/dorvesta/config.ini"
tools/installation/data-folder.sh "$stage/usr/share/dorvesta/data"
# The settings are in /etc: the data folder's copy would only mislead.
rm "$stage/usr/share/dorvesta/data/config.ini"
cp -a examples/workspace "$stage/usr/share/dorvesta/example"
find "$stage/usr/share/dorvesta" -name .keep -delete
install -m 0644 tools/debian/dorvesta.service "$stage/lib/systemd/system/"
install -m 0644 README.md "$stage/usr/share/doc/dorvesta/"
cp -a doc/formats "$stage/usr/share/doc/dorvesta/formats"
install -m 0644 LICENSE "$stage/usr/share/doc/dorvesta/copyright"
for script in postinst prerm postrm; do
  install -m 0755 "tools/debian/$script" "$stage/DEBIAN/"
done
echo /etc/dorvesta/config.ini >"$stage/DEBIAN/conffiles"

# The libraries, as dpkg-shlibdeps finds them (it wants a source package's
# control file beside it).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/debian"
printf 'Source: dorvesta\n\nPackage: dorvesta\nArchitecture: any\n' >"$scratch/debian/control"
libraries=$(cd "$scratch" && dpkg-shlibdeps -O -e"$stage/usr/bin/dorvesta" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$libraries" ] || { echo "dpkg-shlibdeps found no libraries" >&2; exit 1; }

size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
cat >"$stage/DEBIAN/control" <<CONTROL
Package: dorvesta
Version: $version
Architecture: $(dpkg --print-architecture)
Maintainer: Dorvesta <dorvesta@localhost>
Installed-Size: $size
Depends: $libraries, passwd, fonts-wine
Recommends: fonts-liberation, systemd
Section: science
Priority: optional
Description: blood-bank laboratory assistant for blood-grouping analysers
 Dorvesta watches the result folders of automated blood-grouping analysers
 and turns each result file into pictures of the analysis, grid workbooks,
 an antibody-identification proposal and report, and an upload file for the
 laboratory information system. It is an aid: every conclusion is to be
 reviewed by the person in charge.
 .
 The service dorvesta runs it headless as the system user dorvesta, with the
 settings in /etc/dorvesta/config.ini and its data in /var/lib/dorvesta.
CONTROL

dpkg-deb --root-owner-group -Zxz --build "$stage" "$out/dorvesta_${version}_$(dpkg --print-architecture).deb" >/dev/null
rm -rf "$stage"
ls "$out"/dorvesta_*.deb
