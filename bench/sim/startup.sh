#!/usr/bin/env bash
# What kestrava-sim costs before and around the sweep: `--help` (loading the program and its
# libraries), one generation on the built-in map, and one with a chart (Qt's GUI side started).
# Prints the median wall and CPU milliseconds of RUNS runs of each.
#
# usage: bench/sim/startup.sh [SIM]   (default build/release/app/kestrava-sim/kestrava-sim)
#   RUNS (default 21)
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
sim=${1:-$here/build/release/app/kestrava-sim/kestrava-sim}
runs=${RUNS:-21}
[ -x "$sim" ] || { echo "startup: $sim is not an executable" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Median wall and CPU milliseconds of `runs` runs of the given arguments.
measure() {
  local TIMEFORMAT='%R %U %S'
  for _ in $(seq 1 "$runs"); do
    { time "$sim" "$@" > /dev/null; } 2>&1 | awk '{ printf "%.1f %.1f\n", $1 * 1000, ($2 + $3) * 1000 }'
  done | awk '{ w[NR] = $1; c[NR] = $2 } END {
    # insertion sort: mawk has no asort
    for (i = 2; i <= NR; i++) for (j = i; j > 1 && w[j - 1] > w[j]; j--) { t = w[j]; w[j] = w[j - 1]; w[j - 1] = t }
    for (i = 2; i <= NR; i++) for (j = i; j > 1 && c[j - 1] > c[j]; j--) { t = c[j]; c[j] = c[j - 1]; c[j - 1] = t }
    m = int((NR + 1) / 2); printf "%8.1f %8.1f\n", w[m], c[m] }'
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; median of $runs runs"
printf '%-40s %8s %8s\n' run "wall ms" "cpu ms"
printf '%-40s %s\n' "--help" "$(measure --help)"
printf '%-40s %s\n' "--generations 1 --seed 1" "$(measure --generations 1 --seed 1 --quiet)"
printf '%-40s %s\n' "--generations 110 --seed 1" "$(measure --generations 110 --seed 1 --quiet)"
printf '%-40s %s\n' "--generations 1 --seed 1 --plot" \
  "$(measure --generations 1 --seed 1 --quiet --plot "$out/chart.png")"
