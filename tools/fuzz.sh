#!/usr/bin/env bash
# Builds the stored-description reader's fuzzer with clang (AddressSanitizer, UBSan) in its own
# build folder and runs it for a bounded time, about a minute, from the committed seed corpus.
# The seeds are compiled from tests/components/fuzz/seeds/*.txt by kestrava-description.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/fuzz
seconds=${FUZZ_SECONDS:-60}
cmake -S tests/components/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

# New inputs go to a scratch folder, so the committed corpus stays as it is.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$build/kestrava_reader_fuzz" -max_total_time="$seconds" -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$build/" "$work" tests/components/fuzz/corpus
