#!/usr/bin/env bash
# tools/slurm/tournament.sh as one array task sees it, without a cluster: which seeds each task
# plays, settings from arguments or the environment, paths that need quoting, and a clear line
# with exit code 2 for each wrong setting.
# usage: tournament-script-test.sh KESTRAVA_SIM TOURNAMENT_SH MAP
set -uo pipefail
usage="usage: tournament-script-test.sh KESTRAVA_SIM TOURNAMENT_SH MAP"
[ $# -eq 3 ] || { echo "$usage" >&2; exit 2; }
sim=$(realpath "$1") script=$(realpath "$2") map=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# The first column of a summary's rows: the seeds it holds.
seeds_of() { tail -n +2 "$1" | cut -d, -f1 | tr '\n' ' '; }

dir="$work/a \$PATH 'and' \"quotes\""
mkdir -p "$dir"
cp "$map" "$dir/the map.bmp"
cd "$work" || exit 1

# Seeds 5-15 in shards of 4, the last one short; settings as arguments.
expected=("5 6 7 8 " "9 10 11 12 " "13 14 15 ")
for task in 0 1 2; do
  if ! SLURM_ARRAY_TASK_ID=$task KESTRAVA_SIM=$sim sh "$script" "$dir/the map.bmp" 5-15 4 \
    "$dir/out" --generations 12 >"$work/task.out" 2>&1; then
    fail "task $task: $(cat "$work/task.out")"
    continue
  fi
  [ "$(seeds_of "$dir/out/shard-$task.csv")" = "${expected[task]}" ] ||
    fail "task $task played seeds '$(seeds_of "$dir/out/shard-$task.csv")', not '${expected[task]}'"
  grep -qF "when all 3 tasks are done:" "$work/task.out" ||
    fail "task $task: $(cat "$work/task.out")"
done
# The tally line, pasted into a shell, reads the shards back.
line=$(tail -n 1 "$work/task.out")
if ! PATH="$(dirname "$sim"):$PATH" bash -c "$line" >"$work/tally.out" 2>&1; then
  fail "the tally line '$line' failed: $(cat "$work/tally.out")"
fi
grep -q '^worlds  *11 (seeds 5 to 15)' "$work/tally.out" || fail "tally: $(cat "$work/tally.out")"

# The same from the environment, in the folder sbatch ran in, with the built-in map.
if SLURM_ARRAY_TASK_ID=1 SLURM_CPUS_PER_TASK=3 KESTRAVA_SIM=$sim KESTRAVA_MAP="" \
  KESTRAVA_SEEDS=100-104 KESTRAVA_SHARD=3 sh "$script" >"$work/env.out" 2>&1; then
  [ "$(seeds_of "$work/shard-1.csv")" = "103 104 " ] ||
    fail "from the environment, task 1 played '$(seeds_of "$work/shard-1.csv")'"
  grep -qF "seeds 103-104 on 3 processors written to ./shard-1.csv" "$work/env.out" ||
    fail "from the environment: $(cat "$work/env.out")"
else
  fail "settings from the environment: $(cat "$work/env.out")"
fi

# Each wrong setting: exit code 2 and the line that says what is wrong.
check_refusal() {
  local task=$1 said=$2
  shift 2
  local out code
  out=$(SLURM_ARRAY_TASK_ID=$task KESTRAVA_SIM=$sim sh "$script" "$@" 2>&1)
  code=$?
  [ "$code" -eq 2 ] || fail "$* (task $task): exit code $code, not 2: $out"
  [ "$out" = "tournament.sh: $said" ] || fail "$* (task $task) said '$out', not '$said'"
}
check_refusal 3 "task 3 is past the last shard: 5-15 in shards of 4 is --array=0-2" \
  "" 5-15 4 "$dir/x"
check_refusal "" "not a Slurm array task: submit it with sbatch --array=0-99" "" 0-99999 1000 .
check_refusal 0 "SEEDS '9-5' runs backwards" "" 9-5 4 "$dir/x"
check_refusal 0 "the first seed in SEEDS '05' is not a whole number (digits, no leading zero)" \
  "" 05-9 4 "$dir/x"
check_refusal 0 "the last seed in SEEDS 'x' is not a whole number (digits, no leading zero)" \
  "" 1-x 4 "$dir/x"
check_refusal 0 "SHARD must be at least 1" "" 1-9 0 "$dir/x"
check_refusal 0 "SHARD '12345678901' is too large" "" 1-9 12345678901 "$dir/x"
[ ! -e "$dir/x" ] || fail "a refused task made its output folder"

# A failing kestrava-sim fails the task, with no tally line.
if SLURM_ARRAY_TASK_ID=0 KESTRAVA_SIM=$sim sh "$script" "" 1-2 4 "$dir/bad" --generations x \
  >"$work/bad.out" 2>&1; then
  fail "the task passed although kestrava-sim refused --generations x"
fi
! grep -q "tasks are done" "$work/bad.out" ||
  fail "a failed task said how to tally: $(cat "$work/bad.out")"

[ "$failures" -eq 0 ] || { echo "tournament-script-test.sh: $failures failures" >&2; exit 1; }
echo "tournament-script-test.sh: shards, settings and refusals as expected"
