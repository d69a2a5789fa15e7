#!/usr/bin/env bash
# tools/slurm/tournament.sh on a one-node Slurm cluster of the test's own: munged, slurmctld and
# slurmd with their key, socket, configuration, state, spool, pid and log files in a temporary
# folder, listening on loopback ports nothing else uses. sbatch --wait runs a small tournament
# as a job array, and its shards must tally to the table of one run over the same seeds.
# Every daemon started here is stopped by its pid, also when a check fails.
# usage: slurm-test.sh KESTRAVA_SIM TOURNAMENT_SH MAP
# Exits 77 (skipped) where Slurm or munge is missing and CI is unset, or when not root.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: slurm-test.sh KESTRAVA_SIM TOURNAMENT_SH MAP" >&2; exit 2; }
sim=$(realpath "$1") script=$(realpath "$2") map=$(realpath "$3")
me=slurm-test.sh

missing=()
for command in munged mungekey slurmctld slurmd sbatch sinfo squeue scancel; do
  command -v "$command" >/dev/null || missing+=("$command")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ -n "${CI:-}" ]; then
    echo "$me: missing ${missing[*]}; tools/install-deps.sh installs slurm-wlm and munge on CI" >&2
    exit 1
  fi
  echo "SKIPPED: the Slurm job array: missing ${missing[*]}" \
    "(apt-get install --no-install-recommends slurm-wlm munge)"
  exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
  [ -z "${CI:-}" ] || { echo "$me: CI runs as root, this is uid $(id -u)" >&2; exit 1; }
  echo "SKIPPED: the Slurm job array: slurmd runs tasks as their users, so it needs root"
  exit 77
fi

work=$(mktemp -d /tmp/kestrava-slurm.XXXXXX)
chmod 755 "$work" # munged serves only through folders that everyone may enter
pids=()           # the daemons started here, in the order they started
ok=false
stop() {
  set +e
  if [ -n "${SLURM_CONF:-}" ] && [ -S "$work/run/munge.socket" ] && [ ${#pids[@]} -ge 2 ]; then
    timeout 10 scancel --quiet --full --user=root 2>/dev/null
    for _ in $(seq 50); do
      [ -z "$(timeout 5 squeue --noheader 2>/dev/null)" ] && break
      sleep 0.2
    done
  fi
  local i pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      echo "$me: pid $pid outlived SIGTERM by 5 s; killing it" >&2
      kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
  done
  if [ "$ok" != true ]; then
    for log in "$work"/log/*; do
      [ -s "$log" ] || continue
      echo "--- $log (last lines)" >&2
      tail -n 20 "$log" >&2
    done
  fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM
fail() {
  echo "$me: FAIL: $*" >&2
  exit 1
}
seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(seconds)" 'BEGIN { printf "%.2f", b - a }'; }

# A TCP port on loopback that nothing answers on.
free_port() {
  local port
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 40000))
    [[ " ${used_ports[*]:-} " == *" $port "* ]] && continue
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  fail "no free loopback port found in 100 tries"
}
used_ports=()
ctld_port=$(free_port)
used_ports+=("$ctld_port")
slurmd_port=$(free_port)

mkdir -m 700 "$work/key"
mkdir -m 755 "$work/run"
mkdir "$work/log" "$work/state" "$work/spool"
started=$(seconds)

# munge: a key of this test's, served on a socket of its own, whatever else runs.
mungekey --create --keyfile="$work/key/munge.key" || fail "mungekey could not make a key"
munged --foreground --socket="$work/run/munge.socket" --key-file="$work/key/munge.key" \
  --pid-file="$work/run/munged.pid" --seed-file="$work/key/munged.seed" \
  --log-file="$work/log/munged.log" >"$work/log/munged.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -S "$work/run/munge.socket" ] && break
  kill -0 "${pids[0]}" 2>/dev/null || fail "munged stopped at start"
  sleep 0.05
done
[ -S "$work/run/munge.socket" ] || fail "munged made no socket in 5 s"

# "localhost" as the controller's and the node's name, so both daemons bind to loopback.
export SLURM_CONF=$work/slurm.conf
cat >"$SLURM_CONF" <<EOF
ClusterName=kestrava-test
SlurmctldHost=localhost
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/run/munge.socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/run/slurmctld.pid
SlurmdPidFile=$work/run/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
# Tasks start at once, not after the usual 3 s, and sbatch --wait asks every 2 s, not after
# 2 s and then 8 (it waits longer where finished jobs are kept longer).
SchedulerParameters=batch_sched_delay=0
MinJobAge=4
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
NodeName=localhost CPUs=$(nproc) State=UNKNOWN
PartitionName=main Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -D -i >"$work/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D >"$work/log/slurmd.out" 2>&1 &
pids+=($!)
state=""
for _ in $(seq 150); do
  state=$(timeout 5 sinfo --noheader --format=%T 2>/dev/null || true)
  [ "$state" = idle ] && break
  for pid in "${pids[@]}"; do
    kill -0 "$pid" 2>/dev/null || fail "a daemon (pid $pid) stopped at start"
  done
  sleep 0.2
done
[ "$state" = idle ] || fail "the node is '$state', not idle, 30 s after the daemons started"
cluster_seconds=$(elapsed "$started")

# A folder whose name a careless script would split or expand.
shards="$work/it's a \$HOME \"folder\"/shards"
mkdir -p "$shards"
cp "$map" "$shards/../map of the world.bmp"
game=(--generations 40 --double "3,11")

# Seeds 5-15 in shards of 4: three tasks, the last one short. The job runs in $work.
array_started=$(seconds)
if ! (cd "$work" && KESTRAVA_SIM=$sim timeout 120 sbatch --wait --quiet --array=0-2 \
  --cpus-per-task=1 --output="$work/log/task-%a.out" \
  "$script" "$shards/../map of the world.bmp" 5-15 4 "$shards" "${game[@]}"); then
  fail "sbatch --wait: the job array failed or took over 120 s"
fi
array_seconds=$(elapsed "$array_started")

for task in 0 1 2; do
  [ -s "$shards/shard-$task.csv" ] || fail "task $task wrote no shard-$task.csv"
done
[ "$(find "$shards" -name 'shard-*.csv' | wc -l)" -eq 3 ] ||
  fail "not three shards: $(ls "$shards")"
grep -qF "seeds 13-15 written to $shards/shard-2.csv; when all 3 tasks are done:" \
  "$work/log/task-2.out" || fail "task 2 did not say how to tally: $(cat "$work/log/task-2.out")"

"$sim" --tally "$shards"/shard-*.csv >"$work/tally.out" || fail "kestrava-sim --tally failed"
"$sim" --map "$shards/../map of the world.bmp" "${game[@]}" --seeds 5-15 \
  --summary "$work/whole.csv" >"$work/whole.out" || fail "the whole run failed"
# The whole run's table: all after its own lines (map file, speed), which --tally leaves out.
sed -n '/^worlds  /,$p' "$work/whole.out" >"$work/whole.table"
[ -s "$work/whole.table" ] || fail "no table in the whole run's output: $(cat "$work/whole.out")"
grep -q '^worlds  *11' "$work/whole.table" || fail "the whole run is not 11 worlds"
diff "$work/whole.table" "$work/tally.out" >&2 ||
  fail "the shards' tally differs from the whole run's table"
rows() { tail -n +2 "$1"; }
diff <(rows "$work/whole.csv") <(for task in 0 1 2; do rows "$shards/shard-$task.csv"; done) >&2 ||
  fail "the shards' rows differ from the whole run's"

ok=true
echo "$me: one-node cluster up in $cluster_seconds s; the three-task array done in" \
  "$array_seconds s; its tally is the whole run's table"
