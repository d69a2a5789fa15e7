#!/usr/bin/env bash
# Builds the fuzzers with clang (AddressSanitizer, UBSan) in their own build folder and runs
# each for a bounded time from its committed seeds: the stored-description reader for about a
# minute, the run state's text and the tournament summary reader for half a minute each.
# The description seeds are compiled from tests/components/fuzz/seeds/*.txt by
# kestrava-description.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/fuzz
seconds=${FUZZ_SECONDS:-60}
text_seconds=${FUZZ_TEXT_SECONDS:-30}
cmake -S tests/components/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

# New inputs go to a scratch folder, so the committed seeds stay as they are.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fuzz() {
  local name=$1 time=$2 seeds=$3
  mkdir -p "$work/$name"
  QT_QPA_PLATFORM=offscreen "$build/$name" -max_total_time="$time" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/" "$work/$name" "$seeds"
}

fuzz kestrava_reader_fuzz "$seconds" tests/components/fuzz/corpus
fuzz kestrava_run_state_fuzz "$text_seconds" tests/components/fuzz/run-state
fuzz kestrava_summary_fuzz "$text_seconds" tests/components/fuzz/summary
