#!/usr/bin/env bash
# Installs the Debian packages that are missing, and nothing when none is.
#   tools/install-deps.sh build   what building and running needs
#   tools/install-deps.sh test    that, and what the tests' outside tools need, and
#                                 clang with its sanitizer and libFuzzer runtimes for
#                                 the sanitized tests and the fuzz targets of .ci/run, and
#                                 clang-format for the formatting check, the
#                                 PostgreSQL server the register's tests start, and ccache,
#                                 dpkg-dev and systemd (systemd-analyze) for .ci/run and the
#                                 Debian package
set -euo pipefail

build=(cmake g++ make pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
       libssl-dev libpugixml-dev libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev libsdl2-dev
       libsqlite3-dev libpq-dev
       fonts-wine fonts-liberation)
test=(python3 python3-xlrd python3-xlwt libreoffice-calc-nogui xvfb xauth x11-apps x11-utils xdotool imagemagick
      chromium poppler-utils python3-html5lib clang libclang-rt-dev clang-format postgresql ccache
      dpkg-dev systemd)

wanted=("${build[@]}")
[ "${1:-build}" = test ] && wanted+=("${test[@]}")

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "These Debian packages are missing; run as root to install them." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
