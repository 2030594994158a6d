#!/usr/bin/env bash
# Runs one fuzz target for a bounded time from its seeds.
# Usage: run_fuzz.sh FUZZER SECONDS WORK_DIR SEED...
#
# WORK_DIR/corpus keeps what the fuzzer found for the next run; an input
# that crashes, leaks or runs over 10 s is written to WORK_DIR/ and the
# status is not 0.
set -euo pipefail
fuzzer=$1 seconds=$2 work=$3
shift 3
mkdir -p "$work/corpus"
rm -rf "$work/seeds"
mkdir -p "$work/seeds"
cp -- "$@" "$work/seeds/"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" "$work/seeds"
