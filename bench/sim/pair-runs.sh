#!/usr/bin/env bash
# Whole runs of kestrava-sim in interleaved pairs, fast sweep against plain, so that a change of
# load on the machine hits both alike. Prints each pair's wall and CPU seconds and ratios, the
# median ratios, and fails if any pair's outputs differ. With BASELINE, another build's fast run
# joins each pair, for the CPU ratio of this build to that one in the same minutes.
#
# usage: bench/sim/pair-runs.sh [SIM]   (default build/release/app/kestrava-sim/kestrava-sim)
#   MAP (default assets/Map.bmp), SEED (20261216), GENERATIONS (1500), PAIRS (7),
#   BASELINE (a kestrava-sim to compare with)
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
sim=${1:-$here/build/release/app/kestrava-sim/kestrava-sim}
map=${MAP:-$here/assets/Map.bmp}
seed=${SEED:-20261216}
generations=${GENERATIONS:-1500}
pairs=${PAIRS:-7}
baseline=${BASELINE:-}

[ -x "$sim" ] || { echo "pair-runs: $sim is not an executable" >&2; exit 2; }
[ -z "$baseline" ] || [ -x "$baseline" ] ||
  { echo "pair-runs: BASELINE $baseline is not an executable" >&2; exit 2; }
[ -r "$map" ] || { echo "pair-runs: cannot read map $map" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Wall and CPU (user + system) seconds of one run, on one line.
timed() {
  local kind=$1 program=${2:-$sim} name=${3:-$1}
  local TIMEFORMAT='%R %U %S'
  { time "$program" --map "$map" --seed "$seed" --generations "$generations" --sweep "$kind" \
      --out "$out/$name.bmp" --quiet; } 2>&1 | awk '{ printf "%s %.3f\n", $1, $2 + $3 }'
}

echo "kestrava-sim --map $map --seed $seed --generations $generations, $pairs pairs"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
printf '%-5s %10s %10s %8s %10s %10s %8s\n' pair fast-wall plain-wall ratio fast-cpu plain-cpu ratio
ratios=()
against=()
for i in $(seq 1 "$pairs"); do
  # Alternate which goes first.
  if (( i % 2 )); then f=$(timed fast); p=$(timed plain); else p=$(timed plain); f=$(timed fast); fi
  if ! cmp -s "$out/fast.bmp" "$out/plain.bmp"; then
    echo "pair-runs: pair $i: the fast and plain rasters differ" >&2
    exit 1
  fi
  read -r fw fc <<<"$f"
  read -r pw pc <<<"$p"
  line=$(awk -v fw="$fw" -v pw="$pw" -v fc="$fc" -v pc="$pc" \
    'BEGIN { printf "%10.3f %10.3f %8.2f %10.3f %10.3f %8.2f", fw, pw, pw / fw, fc, pc, pc / fc }')
  printf '%-5s %s\n' "$i" "$line"
  if [ -n "$baseline" ]; then
    b=$(timed fast "$baseline" baseline)
    if ! cmp -s "$out/fast.bmp" "$out/baseline.bmp"; then
      echo "pair-runs: pair $i: this build's raster and the baseline's differ" >&2
      exit 1
    fi
    read -r _ bc <<<"$b"
    against+=("$(awk -v f="$fc" -v b="$bc" 'BEGIN { printf "%.4f", f / b }')")
    echo "      baseline fast-cpu $bc, this / baseline ${against[-1]}"
  fi
  ratios+=("$(awk -v fw="$fw" -v pw="$pw" -v fc="$fc" -v pc="$pc" \
    'BEGIN { printf "%.4f %.4f", pw / fw, pc / fc }')")
done
# Medians and ranges by sorting each column.
column() { printf '%s\n' "${ratios[@]}" | awk -v c="$1" '{ print $c }' | sort -n; }
median() { awk '{ v[NR] = $1 } END { printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f to %.2f", lo, hi }'; }
echo "plain/fast: wall median $(column 1 | median) ($(column 1 | range)), cpu median $(column 2 | median) ($(column 2 | range)); outputs identical"
if [ -n "$baseline" ]; then
  sorted=$(printf '%s\n' "${against[@]}" | sort -n)
  echo "this / baseline, fast cpu: median $(median <<<"$sorted") ($(range <<<"$sorted"))"
fi
