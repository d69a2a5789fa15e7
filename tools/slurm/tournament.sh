#!/bin/sh
# A kestrava-sim tournament as a Slurm job array: task N plays the Nth shard of the seeds and
# writes OUT/shard-N.csv. One task a shard, so 100,000 seeds in shards of 1,000 are 100 tasks:
#
#   sbatch --array=0-99 tournament.sh Map.bmp 0-99999 1000 results
#
# and when every task is done, the table of the whole tournament:
#
#   kestrava-sim --tally results/shard-*.csv --plot results/tournament.png
#
# Arguments, each read from the environment when absent:
#   1  MAP    KESTRAVA_MAP    the map file; empty: the built-in world map
#   2  SEEDS  KESTRAVA_SEEDS  A-B, the whole tournament's seeds (default 0-99999)
#   3  SHARD  KESTRAVA_SHARD  seeds a task (default 1000)
#   4  OUT    KESTRAVA_OUT    the folder for the shards (default: the folder sbatch ran in)
# Arguments after the fourth go to kestrava-sim as they are (--generations 60 --double 3);
# KESTRAVA_SIM names the program (default: kestrava-sim on PATH). A task plays as many worlds
# at once as it has processors (--cpus-per-task). Relative paths are taken from the folder
# sbatch ran in, which every node must see.
#SBATCH --array=0-99
#SBATCH --cpus-per-task=2
#SBATCH --job-name=kestrava-tournament
set -eu

me=tournament.sh
fail() {
  echo "$me: $*" >&2
  exit 2
}

map=${1-${KESTRAVA_MAP-}}
seeds=${2:-${KESTRAVA_SEEDS:-0-99999}}
shard=${3:-${KESTRAVA_SHARD:-1000}}
out=${4:-${KESTRAVA_OUT:-.}}
if [ $# -ge 4 ]; then shift 4; else shift $#; fi
sim=${KESTRAVA_SIM:-kestrava-sim}

# A whole number as the shell's arithmetic reads it: digits, no leading zero, at most 10.
number() {
  case $2 in
    '' | *[!0-9]* | 0?*) fail "$1 '$2' is not a whole number (digits, no leading zero)" ;;
  esac
  [ ${#2} -le 10 ] || fail "$1 '$2' is too large"
}

case $seeds in
  *-*) first=${seeds%%-*} last=${seeds#*-} ;;
  *) first=$seeds last=$seeds ;;
esac
number "the first seed in SEEDS" "$first"
number "the last seed in SEEDS" "$last"
[ "$first" -le "$last" ] || fail "SEEDS '$seeds' runs backwards"
number SHARD "$shard"
[ "$shard" -ge 1 ] || fail "SHARD must be at least 1"
shards=$(((last - first) / shard + 1))

task=${SLURM_ARRAY_TASK_ID:-}
[ -n "$task" ] || fail "not a Slurm array task: submit it with sbatch --array=0-$((shards - 1))"
number "the array task id" "$task"
[ "$task" -lt "$shards" ] ||
  fail "task $task is past the last shard: $seeds in shards of $shard is --array=0-$((shards - 1))"

from=$((first + task * shard))
to=$((from + shard - 1))
[ "$to" -le "$last" ] || to=$last

if [ -n "$map" ]; then set -- --map "$map" "$@"; fi
mkdir -p -- "$out"
jobs=${SLURM_CPUS_PER_TASK:-1}
"$sim" "$@" --seeds "$from-$to" --jobs "$jobs" --quiet \
  --summary "$out/shard-$task.csv"

quoted=$(printf '%s\n' "$out" | sed "s/'/'\\\\''/g")
echo "$me: seeds $from-$to on $jobs processors written to $out/shard-$task.csv;" \
  "when all $shards tasks are done:"
echo "  kestrava-sim --tally '$quoted'/shard-*.csv"
