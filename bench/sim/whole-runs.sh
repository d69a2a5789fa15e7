# shellcheck shell=bash
# Sourced by the scripts that time whole runs of kestrava-sim (pair-runs.sh, thread-runs.sh,
# core-runs.sh), with `script` set to the caller's name for its messages: the program, map, seed
# and length they share, the processors they run on, a folder for the outputs, and the timing of
# one run.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
sim=${1:-$here/build/release/app/kestrava-sim/kestrava-sim}
map=${MAP:-$here/assets/Map.bmp}
seed=${SEED:-20261216}
generations=${GENERATIONS:-1500}

[ -x "$sim" ] || { echo "${script:?}: $sim is not an executable" >&2; exit 2; }
[ -r "$map" ] || { echo "$script: cannot read map $map" >&2; exit 2; }
# CPUS, a taskset list (5, or 5,7 for two threads), keeps every run on those processors: a VM's
# processors need not be alike (core-runs.sh shows them), and a ratio of runs that landed on
# different ones says little.
if [ -n "${CPUS:-}" ]; then
  taskset -cp "$CPUS" $$ >/dev/null || { echo "$script: cannot run on processors $CPUS" >&2; exit 2; }
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Wall and CPU (user + system) seconds of one run of PROGRAM, its raster in $out/NAME.bmp, on
# one line. usage: timed NAME PROGRAM [options...]
timed() {
  local name=$1 program=$2
  shift 2
  local TIMEFORMAT='%R %U %S'
  { time "$program" --map "$map" --seed "$seed" --generations "$generations" "$@" \
      --out "$out/$name.bmp" --quiet; } 2>&1 | awk '{ printf "%s %.3f\n", $1, $2 + $3 }'
}
