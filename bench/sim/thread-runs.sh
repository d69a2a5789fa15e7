#!/usr/bin/env bash
# Whole runs of kestrava-sim with --threads 1 and --threads 2 taken in turn, the fast sweep's
# draws on its own thread against on a thread beside it. Prints each pair's wall and CPU
# seconds, the median of two / one in wall time, and fails if the two rasters differ.
#
# usage: bench/sim/thread-runs.sh [SIM]   (default build/release/app/kestrava-sim/kestrava-sim)
#   MAP (default assets/Map.bmp), SEED (20261216), GENERATIONS (1500), PAIRS (14)
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
sim=${1:-$here/build/release/app/kestrava-sim/kestrava-sim}
map=${MAP:-$here/assets/Map.bmp}
seed=${SEED:-20261216}
generations=${GENERATIONS:-1500}
pairs=${PAIRS:-14}

[ -x "$sim" ] || { echo "thread-runs: $sim is not an executable" >&2; exit 2; }
[ -r "$map" ] || { echo "thread-runs: cannot read map $map" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Wall and CPU (user + system) seconds of one run, on one line.
timed() {
  local TIMEFORMAT='%R %U %S'
  { time "$sim" --map "$map" --seed "$seed" --generations "$generations" --threads "$1" \
      --out "$out/$1.bmp" --quiet; } 2>&1 | awk '{ printf "%s %.3f\n", $1, $2 + $3 }'
}

echo "kestrava-sim --map $map --seed $seed --generations $generations, $pairs pairs"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
printf '%-5s %10s %10s %10s %10s %8s\n' pair wall-1 cpu-1 wall-2 cpu-2 "2 / 1"
ratios=()
for i in $(seq 1 "$pairs"); do
  if (( i % 2 )); then one=$(timed 1); two=$(timed 2); else two=$(timed 2); one=$(timed 1); fi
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
