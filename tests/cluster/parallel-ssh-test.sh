#!/usr/bin/env bash
# The README's GNU parallel over ssh (-S): an sshd of the test's own on a loopback port, with a
# throwaway host key and client key in a temporary folder, stands for two hosts; parallel
# spreads the shards over both into the shared folder, and they must tally to the table of one
# run over the same seeds. The sshd is stopped by its pid, and what logged in through it by
# the mark its SetEnv gives, also when a check fails.
# usage: parallel-ssh-test.sh KESTRAVA_SIM MAP
# Exits 77 (skipped) where sshd or GNU parallel is missing and CI is unset, or when not root.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: parallel-ssh-test.sh KESTRAVA_SIM MAP" >&2; exit 2; }
sim=$(realpath "$1") map=$(realpath "$2")
me=parallel-ssh-test.sh
sshd=/usr/sbin/sshd # it runs again by this path for each connection

# shellcheck source=tests/cluster/lib.sh
. "$(dirname "$0")/lib.sh"
require "GNU parallel over ssh" "openssh-server parallel" "$sshd" parallel ssh ssh-keygen perl

work=$(mktemp -d /tmp/kestrava-ssh.XXXXXX)
ok=false
made_privsep=false
stop() {
  set +e
  # A shard still on its way when parallel gave up goes on without its session: wait for what
  # logged in through this sshd (10 s at most), then end it, before the folder goes.
  local left
  for _ in $(seq 100); do
    mapfile -t left < <(logged_in)
    [ ${#left[@]} -gt 0 ] || break
    sleep 0.1
  done
  stop_processes "${left[@]}"
  stop_daemons
  [ "$made_privsep" = false ] || rmdir /run/sshd 2>/dev/null
  [ "$ok" = true ] || show_logs
  rm -rf "$work"
}
# What logged in through this sshd and runs still: its SetEnv marks them.
logged_in() {
  grep -lzxF "KESTRAVA_TEST_SSHD=$work" /proc/[0-9]*/environ 2>/dev/null |
    sed -n 's|^/proc/\([0-9]*\)/environ$|\1|p'
}
trap stop EXIT
trap 'exit 130' INT TERM
port=""
free_port port

mkdir -m 700 "$work/keys"
mkdir "$work/log"
ssh-keygen -q -t ed25519 -N '' -C kestrava-test-host -f "$work/keys/host"
ssh-keygen -q -t ed25519 -N '' -C kestrava-test-client -f "$work/keys/client"
cp "$work/keys/client.pub" "$work/keys/authorized_keys"
echo "[127.0.0.1]:$port $(cat "$work/keys/host.pub")" >"$work/keys/known_hosts"

# Keys only, for root alone, no forwarding; nothing of the system's sshd settings is read.
cat >"$work/sshd_config" <<EOF
ListenAddress 127.0.0.1:$port
HostKey $work/keys/host
PidFile $work/sshd.pid
AuthorizedKeysFile $work/keys/authorized_keys
AllowUsers root
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
AllowTcpForwarding no
AllowAgentForwarding no
X11Forwarding no
PermitTTY no
SetEnv KESTRAVA_TEST_SSHD=$work
EOF
# Two names for the one sshd: parallel takes them for two hosts.
cat >"$work/ssh_config" <<EOF
Host host1 host2
  HostName 127.0.0.1
  Port $port
  User root
  IdentityFile $work/keys/client
  IdentitiesOnly yes
  UserKnownHostsFile $work/keys/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 5
EOF

started=$(seconds)
# sshd wants its privilege separation folder, which its own service makes at start.
if [ ! -d /run/sshd ]; then
  mkdir -m 755 /run/sshd
  made_privsep=true
fi
"$sshd" -t -f "$work/sshd_config" || fail "sshd refused the configuration"
"$sshd" -D -e -f "$work/sshd_config" >"$work/log/sshd.log" 2>&1 &
pids+=($!)
ssh=(ssh -F "$work/ssh_config")
up=false
for _ in $(seq 50); do
  check_daemons sshd
  if timeout 10 "${ssh[@]}" host1 true 2>"$work/log/ssh.err"; then
    up=true
    break
  fi
  sleep 0.1
done
[ "$up" = true ] || fail "no ssh login to 127.0.0.1:$port in 5 s"
sshd_seconds=$(elapsed "$started")

# The folder every host sees (here it is the one machine's), under a name that needs quoting.
shards="$work/it's a \$HOME \"folder\""
mkdir "$shards"
cp "$map" "$shards/Map.bmp"
cd "$shards"
# As the README shows it, with a slot a host so that both take shards: seeds 0-15 in four.
shard_command="$(printf %q "$sim") --map Map.bmp --seeds \$(({}*4))-\$(({}*4+3))"
shard_command+=" --generations 40 --jobs 1 --quiet --summary shard-{}.csv"
run_started=$(seconds)
if ! seq 0 3 | timeout 120 parallel --will-cite --ssh "${ssh[*]}" -S 1/host1,1/host2 \
  --workdir "$PWD" --halt now,fail=1 --joblog "$work/log/joblog" "$shard_command" \
  >"$work/log/parallel.out" 2>&1; then
  fail "parallel -S host1,host2 failed or took over 120 s: $(cat "$work/log/parallel.out")"
fi
run_seconds=$(elapsed "$run_started")
for host in host1 host2; do
  awk -v h="$host" '$2 == h' "$work/log/joblog" | grep -q . ||
    fail "no shard ran on $host: $(cat "$work/log/joblog")"
done
check_tally "$sim" "$shards" 4 0-15 --map "$shards/Map.bmp" --generations 40

ok=true
echo "$me: sshd up in $sshd_seconds s; four shards over two ssh hosts done in" \
  "$run_seconds s; their tally is the whole run's table"
