#!/usr/bin/env bash
# Builds the program for 64-bit Windows on Debian 12, as root:
#
#   tools/windows/build.sh [--deps-only]
#
# 1. Installs what is missing of the cross compiler, Wine, nasm and the build
#    tools (without recommended packages).
# 2. Builds the libraries the program links, static, from Debian's source
#    packages: libjpeg-turbo (with its SIMD code), FreeType, SDL2 (window,
#    events and software rendering only), pugixml, SQLite and GoogleTest.
#    Each is built once per Debian source version into
#    build/windows/deps/NAME-VERSION; a later run finds it there and builds
#    nothing of it.
# 3. Creates the Wine prefix build/windows/wine once.
# 4. Configures and builds the program, its tools and its test programs into
#    build/windows/dorvesta; `ctest --test-dir build/windows/dorvesta` runs
#    the tests under Wine. When the Linux build is there (build/dorvesta),
#    the test Windows.example compares the outputs of both.
# 5. Makes the package build/windows/dorvesta-VERSION-win64.zip and the
#    installer build/windows/dorvesta-VERSION-x64.msi (tools/windows/package.sh);
#    tools/windows/msi-test.sh tries the installer under Wine.
#
# --deps-only (or DORVESTA_WINDOWS_DEPS_ONLY=1) stops after step 3.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
out=$root/build/windows
jobs=$(nproc)

deps_only=${DORVESTA_WINDOWS_DEPS_ONLY:-0}
for argument in "$@"; do
  case $argument in
    --deps-only) deps_only=1 ;;
    *) echo "usage: $0 [--deps-only]" >&2; exit 2 ;;
  esac
done

say() { printf '%s\n' "$*" >&2; }
die() { say "$*"; exit 1; }
now() { date +%s; }

# --- 1. Tools ----------------------------------------------------------------

# dpkg-dev unpacks the source packages and applies their patches.
# zip and fonts-wine (the faces that ship with the program) make the package,
# wixl the installer; unzip serves the installer's test.
# tcl runs the scripts with which SQLite's source tree makes its one-file form.
tools=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64 nasm cmake ninja-build dpkg-dev
  zip fonts-wine tcl wixl unzip)

apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

install_tools() {
  local installed missing=() package
  # dpkg-query fails when a package was never installed: that is the answer.
  installed=$({ dpkg-query -W -f='${Package} ${Status}\n' "${tools[@]}" 2>/dev/null || true; } |
    sed -n 's/ install ok installed$//p')
  for package in "${tools[@]}"; do
    grep -qx "$package" <<<"$installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  [ "$(id -u)" -eq 0 ] || die "Missing Debian packages (run as root to install them): ${missing[*]}"
  say "Installing: ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# --- 2. Dependencies ---------------------------------------------------------

# Whether apt knows the source packages (a "deb-src" entry and its index).
sources_known() { apt-cache showsrc --only-source googletest 2>/dev/null | grep -q '^Package:'; }

# Adds a "deb-src" entry for each entry of the machine's Debian release that
# has none, copied from the machine's own "deb" entries: whatever mirror the
# machine uses for packages serves their sources too.
add_source_entries() {
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  local lists=() stanzas=()
  [ -f /etc/apt/sources.list ] && lists+=(/etc/apt/sources.list)
  for file in /etc/apt/sources.list.d/*.list; do [ -f "$file" ] && lists+=("$file"); done
  for file in /etc/apt/sources.list.d/*.sources; do [ -f "$file" ] && stanzas+=("$file"); done

  if ! cat "${lists[@]}" /dev/null | grep -qE '^[[:space:]]*deb-src[[:space:]]' &&
    ! cat "${stanzas[@]}" /dev/null | grep -qE '^Types:.*deb-src'; then
    [ "$(id -u)" -eq 0 ] || die "apt lists no source packages; run as root to add them."
    say "Adding deb-src entries for $codename"
    # One-line entries: "deb [options] URI SUITE COMPONENTS...".
    cat "${lists[@]}" /dev/null |
      awk -v codename="$codename" '
        $1 == "deb" && $0 ~ "[[:space:]]" codename "(-[a-z]+)?[[:space:]]" { $1 = "deb-src"; print }' \
      >"$out/deb-src.list"
    # Stanzas: copied with "Types: deb-src", comments left out.
    cat "${stanzas[@]}" /dev/null | awk -v codename="$codename" '
      BEGIN { RS = ""; FS = "\n" }
      {
        types = ""; suites = ""; enabled = 1
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/) types = $i
          if ($i ~ /^Suites:/) suites = $i
          if (tolower($i) ~ /^enabled:[[:space:]]*no/) enabled = 0
        }
        if (!enabled || types !~ /[[:space:]]deb([[:space:]]|$)/ || suites !~ codename) next
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/) continue
          print ($i ~ /^Types:/ ? "Types: deb-src" : $i)
        }
        print ""
      }' >"$out/deb-src.sources"
    [ -s "$out/deb-src.list" ] && cp "$out/deb-src.list" /etc/apt/sources.list.d/deb-src.list
    [ -s "$out/deb-src.sources" ] && cp "$out/deb-src.sources" /etc/apt/sources.list.d/deb-src.sources
    rm -f "$out/deb-src.list" "$out/deb-src.sources"
  fi
  apt_get update -qq
  sources_known || die "apt still lists no source packages: add deb-src entries for $codename."
}

# The newest Debian version of a source package: the one "apt-get source"
# fetches.
source_version() {
  local best="" version
  for version in $(apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p'); do
    if [ -z "$best" ] || dpkg --compare-versions "$version" gt "$best"; then best=$version; fi
  done
  printf '%s\n' "$best"
}

# The install prefix of a dependency's source version (its cache).
dep_prefix() { printf '%s\n' "$out/deps/$1-${2#*:}"; }

# Builds the dependencies whose source version has no complete prefix yet,
# all at once: the configure steps, which use one core, overlap the builds.
build_deps() {  # build_deps SOURCE_PACKAGE...
  local name version prefix pids=() names=() start
  start=$(now)
  mkdir -p "$out/logs"
  for name in "$@"; do
    version=${versions[$name]}
    prefix=$(dep_prefix "$name" "$version")
    [ -f "$prefix/.complete" ] && continue
    say "Building $name $version (log: build/windows/logs/$name.log)"
    rm -rf "$prefix"
    tools/windows/build-dep.sh "$name" "$version" "$out/src/$name" "$out/scratch/$name" "$prefix" \
      >"$out/logs/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
  done
  local failed=0 i
  for i in "${!pids[@]}"; do
    name=${names[$i]}
    version=${versions[$name]}
    prefix=$(dep_prefix "$name" "$version")
    if wait "${pids[$i]}"; then
      touch "$prefix/.complete"
      rm -rf "$out/src/$name" "$out/scratch/$name"
      # Builds of other versions are not needed any more.
      find "$out/deps" -mindepth 1 -maxdepth 1 -name "$name-*" ! -path "$prefix" -exec rm -rf {} +
      say "  $name built ($(grep '^=== ' "$out/logs/$name.log" | sed 's/^=== //' | paste -sd, -))"
    else
      tail -n 30 "$out/logs/$name.log" >&2
      say "Building $name failed; the whole log is build/windows/logs/$name.log"
      failed=1
    fi
  done
  [ $failed -eq 0 ] || exit 1
  rmdir "$out/src" "$out/scratch" 2>/dev/null || true
  [ ${#pids[@]} -eq 0 ] || say "Dependencies built in $(($(now) - start)) s"
}

# --- Run ---------------------------------------------------------------------

mkdir -p "$out"
install_tools
sources_known || add_source_entries

# SDL2 first: its configure step is the longest.
deps=(libsdl2 libjpeg-turbo freetype pugixml googletest sqlite3)
declare -A versions
resolve_versions() {  # sets versions and prefixes; fails when a build is missing
  local name complete=0
  prefixes=()
  for name in "${deps[@]}"; do
    versions[$name]=$(source_version "$name")
    [ -n "${versions[$name]}" ] || die "apt knows no source package $name"
    prefixes+=("$(dep_prefix "$name" "${versions[$name]}")")
    [ -f "${prefixes[-1]}/.complete" ] || complete=1
  done
  return $complete
}
# Sources are fetched from fresh package lists: a version the old lists name
# may be gone from the mirror.
resolve_versions || { apt_get update -qq && resolve_versions; } || true
build_deps "${deps[@]}"
say "Dependencies: $(du -sh "$out/deps" | cut -f1) in build/windows/deps"

# --- 3. Wine prefix ------------------------------------------------------------

if [ ! -f "$out/wine/system.reg" ]; then
  say "Creating the Wine prefix ${out#"$root"/}/wine"
  tools/windows/wine-run cmd /c exit 0
fi

[ "$deps_only" = 1 ] && exit 0

# --- 4. The program ----------------------------------------------------------

deps_list=$(IFS=';' && echo "${prefixes[*]}")
# The preset "windows" (CMakePresets.json) names the tree, the generator and
# the toolchain; the libraries' folders are this run's.
cmake --preset windows \
  -DDORVESTA_WINDOWS_DEPS="$deps_list" \
  -DDORVESTA_LINUX_PROGRAM="$([ -x "$root/build/dorvesta" ] && echo "$root/build/dorvesta")" >/dev/null
cmake --build "$out/dorvesta" -j"$jobs"

# --- 5. The package ------------------------------------------------------------

tools/windows/package.sh "$out/dorvesta"
