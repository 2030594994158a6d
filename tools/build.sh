#!/usr/bin/env bash
# Configures (once) and builds into build/. Quick when nothing changed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/CMakeCache.txt ]; then
  cmake --preset default >/dev/null
fi
# A failed build fails the script (pipefail); grep finding no line does not.
cmake --build build -j"$(nproc)" -- --no-print-directory |
  { grep -v -E '^\[ *[0-9]+%\] (Built target|Building|Linking)' || true; }
