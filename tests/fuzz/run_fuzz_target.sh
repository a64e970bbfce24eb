#!/usr/bin/env bash
# Runs one fuzz target for a bounded time: run_fuzz_target.sh TARGET SEEDS WORK SECONDS MAX_LEN
# New inputs go to WORK/corpus, never into the committed seeds; a crash or a
# broken property leaves its input in WORK and fails the run.
set -euo pipefail
target=$1 seeds=$2 work=$3 seconds=$4 max_len=$5
rm -rf "$work"
mkdir -p "$work/corpus"
cd "$work"
exec "$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$seeds"
