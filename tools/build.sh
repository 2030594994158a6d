#!/usr/bin/env bash
# Configures (once) and builds into build/. Quick when nothing changed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j"$(nproc)" -- --no-print-directory | grep -v -E '^\[ *[0-9]+%\] (Built target|Building|Linking)' || true
test "${PIPESTATUS[0]}" -eq 0
