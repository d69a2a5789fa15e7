#!/usr/bin/env bash
# Whole runs of kestrava-sim with --threads 1 and --threads 2 taken in turn, the fast sweep's
# draws on its own thread against on a thread beside it. Prints each pair's wall and CPU
# seconds, the median of two / one in wall time, and fails if the two rasters differ.
#
# usage: bench/sim/thread-runs.sh [SIM]   (default build/release/app/kestrava-sim/kestrava-sim)
#   MAP (default assets/Map.bmp), SEED (20261216), GENERATIONS (1500), PAIRS (14), CPUS (a
#   taskset list: the processors every run stays on)
set -euo pipefail

# shellcheck disable=SC2034  # whole-runs.sh names the script in its messages
script=thread-runs
# shellcheck source-path=SCRIPTDIR source=whole-runs.sh
. "$(dirname "$0")/whole-runs.sh"
pairs=${PAIRS:-14}

echo "kestrava-sim --map $map --seed $seed --generations $generations, $pairs pairs"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
printf '%-5s %10s %10s %10s %10s %8s\n' pair wall-1 cpu-1 wall-2 cpu-2 "2 / 1"
ratios=()
for i in $(seq 1 "$pairs"); do
  if (( i % 2 )); then
    one=$(timed 1 "$sim" --threads 1); two=$(timed 2 "$sim" --threads 2)
  else
    two=$(timed 2 "$sim" --threads 2); one=$(timed 1 "$sim" --threads 1)
  fi
  if ! cmp -s "$out/1.bmp" "$out/2.bmp"; then
    echo "thread-runs: pair $i: the rasters of one and two threads differ" >&2
    exit 1
  fi
  read -r w1 c1 <<<"$one"
  read -r w2 c2 <<<"$two"
  ratios+=("$(awk -v a="$w2" -v b="$w1" 'BEGIN { printf "%.4f", a / b }')")
  printf '%-5s %10.3f %10.3f %10.3f %10.3f %8.3f\n' "$i" "$w1" "$c1" "$w2" "$c2" "${ratios[-1]}"
done
sorted=$(printf '%s\n' "${ratios[@]}" | sort -n)
awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "wall, two threads / one: median %.3f (%.3f to %.3f); rasters identical\n", m, v[1], v[NR] }' \
  <<<"$sorted"
