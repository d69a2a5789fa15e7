# shellcheck shell=bash
# What the cluster tests share: what they need, daemons stopped by the pids they started, free
# loopback ports, and the check that a tournament's shards tally to one run over the same
# seeds. The test sets me (its name) before it sources this, and work (its temporary folder)
# before it starts anything.
: "${me:?}"

# require WHAT PACKAGES PROGRAM...: root and every PROGRAM (a command or a path), or else exit
# 77 (skipped) with a line that says what is missing; with CI set, which installs them, fail.
require() {
  local what=$1 packages=$2 program missing=()
  shift 2
  if [ "$(id -u)" -ne 0 ]; then
    [ -z "${CI:-}" ] || { echo "$me: CI runs as root, this is uid $(id -u)" >&2; exit 1; }
    echo "SKIPPED: $what: its daemons need root"
    exit 77
  fi
  for program; do
    command -v "$program" >/dev/null || missing+=("$program")
  done
  [ ${#missing[@]} -eq 0 ] && return
  if [ -n "${CI:-}" ]; then
    echo "$me: missing ${missing[*]}; tools/install-deps.sh installs $packages on CI" >&2
    exit 1
  fi
  echo "SKIPPED: $what: missing ${missing[*]} (apt-get install --no-install-recommends $packages)"
  exit 77
}

fail() {
  echo "$me: FAIL: $*" >&2
  exit 1
}
seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(seconds)" 'BEGIN { printf "%.2f", b - a }'; }

# Sets the variable named $1 to a TCP port on loopback that nothing answers on and that no
# earlier call gave.
used_ports=()
free_port() {
  local candidate
  for _ in $(seq 100); do
    candidate=$((20000 + RANDOM % 40000))
    [[ " ${used_ports[*]:-} " == *" $candidate "* ]] && continue
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
      used_ports+=("$candidate")
      printf -v "$1" %s "$candidate"
      return
    fi
  done
  fail "no free loopback port found in 100 tries"
}

# The daemons this test started, in the order they started; stopped last first.
pids=()
stop_daemons() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    stop_processes "${pids[i]}"
    wait "${pids[i]}" 2>/dev/null
  done
  pids=()
}
# SIGTERM, and SIGKILL to those still there 5 s later.
stop_processes() {
  local pid left
  [ $# -gt 0 ] || return 0
  kill "$@" 2>/dev/null
  for _ in $(seq 50); do
    left=()
    for pid; do
      ! kill -0 "$pid" 2>/dev/null || left+=("$pid")
    done
    [ ${#left[@]} -gt 0 ] || return 0
    sleep 0.1
  done
  echo "$me: pids ${left[*]} outlived SIGTERM by 5 s; killing them" >&2
  kill -KILL "${left[@]}" 2>/dev/null
}
# Fails unless every daemon started so far still runs.
check_daemons() {
  local pid
  for pid in "${pids[@]}"; do
    kill -0 "$pid" 2>/dev/null || fail "$1 (pid $pid) stopped"
  done
}

# The end of every log in $work/log, for a test that failed.
show_logs() {
  local log
  for log in "${work:?}"/log/*; do
    [ -s "$log" ] || continue
    echo "--- $log (last lines)" >&2
    tail -n 20 "$log" >&2
  done
}

# check_tally SIM SHARDS N SEEDS ARGS...: SHARDS/shard-0.csv to shard-(N-1).csv, and no other,
# tally to the table of one run of SIM over SEEDS with ARGS, and hold its rows in order.
check_tally() {
  local sim=$1 shards=$2 count=$3 seeds=$4 shard
  shift 4
  for ((shard = 0; shard < count; shard++)); do
    [ -s "$shards/shard-$shard.csv" ] || fail "no shard-$shard.csv was written"
  done
  [ "$(find "$shards" -name 'shard-*.csv' | wc -l)" -eq "$count" ] ||
    fail "not $count shards: $(ls "$shards")"
  : "${work:?}"
  "$sim" --tally "$shards"/shard-*.csv >"$work/tally.out" || fail "kestrava-sim --tally failed"
  "$sim" "$@" --seeds "$seeds" --summary "$work/whole.csv" >"$work/whole.out" ||
    fail "the whole run failed"
  # The whole run's table: all after its own lines (map file, speed), which --tally leaves out.
  sed -n '/^worlds  /,$p' "$work/whole.out" >"$work/whole.table"
  grep -q "^worlds  *[0-9]* (seeds ${seeds%-*} to ${seeds#*-})" "$work/whole.table" ||
    fail "no table of seeds $seeds in the whole run's output: $(cat "$work/whole.out")"
  diff "$work/whole.table" "$work/tally.out" >&2 ||
    fail "the shards' tally differs from the whole run's table"
  diff <(tail -n +2 "$work/whole.csv") <(for ((shard = 0; shard < count; shard++)); do
    tail -n +2 "$shards/shard-$shard.csv"
  done) >&2 || fail "the shards' rows differ from the whole run's"
}
