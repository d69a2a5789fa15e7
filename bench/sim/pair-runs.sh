#!/usr/bin/env bash
# Whole runs of kestrava-sim in interleaved sets, the fast sweep on two threads and on one against
# the plain sweep, so that a change of load on the machine hits all alike. Prints each set's wall
# and CPU seconds and ratios, the median ratios, and fails if any set's outputs differ. With
# BASELINE, another build's fast run joins each set, for the CPU ratio of this build's one-thread
# run to that one in the same minutes.
#
# usage: bench/sim/pair-runs.sh [SIM]   (default build/release/app/kestrava-sim/kestrava-sim)
#   MAP (default assets/Map.bmp), SEED (20261216), GENERATIONS (1500), PAIRS (7: the sets),
#   BASELINE (a kestrava-sim to compare with), CPUS (a taskset list: the processors every run
#   stays on; core-runs.sh shows which are alike)
set -euo pipefail

# shellcheck disable=SC2034  # whole-runs.sh names the script in its messages
script=pair-runs
# shellcheck source-path=SCRIPTDIR source=whole-runs.sh
. "$(dirname "$0")/whole-runs.sh"
pairs=${PAIRS:-7}
baseline=${BASELINE:-}
[ -z "$baseline" ] || [ -x "$baseline" ] ||
  { echo "pair-runs: BASELINE $baseline is not an executable" >&2; exit 2; }

run() {
  case $1 in
    fast2) timed fast2 "$sim" --sweep fast --threads 2 ;;
    fast1) timed fast1 "$sim" --sweep fast --threads 1 ;;
    plain) timed plain "$sim" --sweep plain --threads 1 ;;
  esac
}

echo "kestrava-sim --map $map --seed $seed --generations $generations, $pairs sets"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
echo "ratios are plain over fast; wall and CPU (user + system) in seconds"
printf '%-4s %19s %19s %19s %15s %15s\n' set "fast 2 threads" "fast 1 thread" plain \
  "plain/fast2" "plain/fast1"
printf '%-4s %9s %9s %9s %9s %9s %9s %7s %7s %7s %7s\n' "" wall cpu wall cpu wall cpu \
  wall cpu wall cpu
ratios=()
against=()
orders=("fast2 fast1 plain" "plain fast2 fast1" "fast1 plain fast2")
for i in $(seq 1 "$pairs"); do
  # Each set in another order.
  declare -A took=()
  for kind in ${orders[$(( (i - 1) % 3 ))]}; do took[$kind]=$(run "$kind"); done
  for kind in fast2 fast1; do
    if ! cmp -s "$out/$kind.bmp" "$out/plain.bmp"; then
      echo "pair-runs: set $i: the $kind and plain rasters differ" >&2
      exit 1
    fi
  done
  read -r f2w f2c <<<"${took[fast2]}"
  read -r f1w f1c <<<"${took[fast1]}"
  read -r pw pc <<<"${took[plain]}"
  set=$(awk -v a="$f2w" -v b="$f2c" -v c="$f1w" -v d="$f1c" -v e="$pw" -v f="$pc" \
    'BEGIN { printf "%.4f %.4f %.4f %.4f", e / a, f / b, e / c, f / d }')
  ratios+=("$set")
  read -r -a four <<<"$set"
  printf '%-4s %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %7.2f %7.2f %7.2f %7.2f\n' "$i" \
    "$f2w" "$f2c" "$f1w" "$f1c" "$pw" "$pc" "${four[@]}"
  if [ -n "$baseline" ]; then
    b=$(timed baseline "$baseline" --sweep fast)
    if ! cmp -s "$out/fast1.bmp" "$out/baseline.bmp"; then
      echo "pair-runs: set $i: this build's raster and the baseline's differ" >&2
      exit 1
    fi
    read -r _ bc <<<"$b"
    against+=("$(awk -v f="$f1c" -v b="$bc" 'BEGIN { printf "%.4f", f / b }')")
    echo "     baseline fast cpu $bc, this build's one-thread cpu / baseline ${against[-1]}"
  fi
done
# Medians and ranges by sorting each column.
column() { printf '%s\n' "${ratios[@]}" | awk -v c="$1" '{ print $c }' | sort -n; }
median() { awk '{ v[NR] = $1 } END { printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f to %.2f", lo, hi }'; }
summary() { echo "median $(column "$1" | median) ($(column "$1" | range))"; }
echo "plain/fast on two threads: wall $(summary 1), cpu $(summary 2)"
echo "plain/fast on one thread:  wall $(summary 3), cpu $(summary 4)"
echo "outputs identical"
if [ -n "$baseline" ]; then
  sorted=$(printf '%s\n' "${against[@]}" | sort -n)
  echo "this build on one thread / baseline, fast cpu: median $(median <<<"$sorted") ($(range <<<"$sorted"))"
fi
