#!/usr/bin/env bash
# One plain and one fast run of kestrava-sim on each processor in turn, pinned there. A VM's
# processors need not be alike: on the 8-core VM of the README's figures three of them took half
# as long again for the plain sweep and a sixth longer for the fast one, so a whole-run ratio
# moved with where its runs landed. Prints each processor's wall seconds and ratio, and fails if
# the two rasters differ.
#
# usage: bench/sim/core-runs.sh [SIM]   (default build/release/app/kestrava-sim/kestrava-sim)
#   MAP (default assets/Map.bmp), SEED (20261216), GENERATIONS (1500)
set -euo pipefail

# shellcheck disable=SC2034  # whole-runs.sh names the script in its messages
script=core-runs
# shellcheck source-path=SCRIPTDIR source=whole-runs.sh
. "$(dirname "$0")/whole-runs.sh"

# The processors this script may use, one number each, from a list such as 0-3,6.
processors() {
  local list range
  list=$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)
  for range in ${list//,/ }; do
    seq "${range%-*}" "${range#*-}"
  done
}

echo "kestrava-sim --map $map --seed $seed --generations $generations, one processor at a time"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-9s %10s %10s %12s\n' processor "plain s" "fast s" "plain/fast"
for cpu in $(processors); do
  # The script moves there itself, and its runs with it.
  taskset -cp "$cpu" $$ >/dev/null
  plain=$(timed plain "$sim" --sweep plain)
  fast=$(timed fast "$sim" --sweep fast)
  if ! cmp -s "$out/plain.bmp" "$out/fast.bmp"; then
    echo "core-runs: processor $cpu: the plain and fast rasters differ" >&2
    exit 1
  fi
  read -r pw _ <<<"$plain"
  read -r fw _ <<<"$fast"
  printf '%-9s %10.3f %10.3f %12.2f\n' "$cpu" "$pw" "$fw" "$(awk -v p="$pw" -v f="$fw" 'BEGIN { print p / f }')"
done
