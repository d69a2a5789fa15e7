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

# shellcheck source=tests/cluster/lib.sh
. "$(dirname "$0")/lib.sh"
require "the Slurm job array" "slurm-wlm munge" \
  munged mungekey slurmctld slurmd sbatch sinfo squeue scancel

work=$(mktemp -d /tmp/kestrava-slurm.XXXXXX)
chmod 755 "$work" # munged serves only through folders that everyone may enter
ok=false
stop() {
  set +e
  # Jobs first, so that no task outlives its slurmd.
  if [ ${#pids[@]} -ge 2 ]; then
    timeout 10 scancel --quiet --full --user=root 2>/dev/null
    for _ in $(seq 50); do
      [ -z "$(timeout 5 squeue --noheader 2>/dev/null)" ] && break
      sleep 0.2
    done
  fi
  stop_daemons
  [ "$ok" = true ] || show_logs
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM
ctld_port="" slurmd_port=""
free_port ctld_port
free_port slurmd_port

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
  check_daemons munged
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
# Room for the three tasks at the script's two processors each, however many this machine has.
SlurmdParameters=config_overrides
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
NodeName=localhost CPUs=6 State=UNKNOWN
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
  check_daemons "a daemon at start"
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
  --output="$work/log/task-%a.out" \
  "$script" "$shards/../map of the world.bmp" 5-15 4 "$shards" "${game[@]}"); then
  fail "sbatch --wait: the job array failed or took over 120 s"
fi
array_seconds=$(elapsed "$array_started")

# On the two processors the script asks for, each.
grep -qF "seeds 13-15 on 2 processors written to $shards/shard-2.csv; when all 3 tasks are done:" \
  "$work/log/task-2.out" || fail "task 2 did not say how to tally: $(cat "$work/log/task-2.out")"
check_tally "$sim" "$shards" 3 5-15 --map "$shards/../map of the world.bmp" "${game[@]}"

ok=true
echo "$me: one-node cluster up in $cluster_seconds s; the three-task array done in" \
  "$array_seconds s; its tally is the whole run's table"
