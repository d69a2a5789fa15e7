#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  qt6-translations-l10n  # Qt's own Japanese texts in the window's dialogs and message boxes
  qt6-l10n-tools  # lrelease and lupdate: the window's own Japanese translation (app/kestrava)
  libpng-dev zlib1g-dev  # the simulator reads and writes PNG without Qt
  libgif-dev  # kestrava-sim --gif and the window's recording write animations; tests decode them
  xvfb xauth x11-utils x11-apps xdotool
  weston qt6-wayland  # the window on a Wayland compositor (tests/window)
  libxcb-shape0-dev
  fonts-ipafont-gothic
  clang libclang-rt-14-dev
  valgrind  # the sweep's instruction counts (README, Speed)
  parallel  # GNU parallel: the tournament sharding test (README, Tournaments)
  # the Debian package and its checks (README, Installing)
  dpkg-dev  # dpkg-shlibdeps, for the package's Depends
  lintian desktop-file-utils appstream man-db
  bash-completion  # where completions go, and the completion test's functions
  # the page (tools/test-web.sh): the core in WebAssembly, its optimiser's parser, and the
  # browser its tests drive
  emscripten node-acorn chromium
  googletest  # its sources, built with emscripten for the core's tests under Node (tests/wasm)
  clang-format shellcheck  # the test command's format and script checks (tools/check-*.sh)
)
# Node.js and npm for the page's build and tests, unless a node is already there (it may come
# from elsewhere than Debian, with its own npm).
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
# The cluster tests (tests/cluster) start their own munged, slurmctld, slurmd and sshd, so
# they need only the programs. On CI alone: elsewhere each test says it is skipped, with the
# command that installs what it lacks, and a developer's machine gains no system daemon.
ci_packages=()
[ -z "${CI:-}" ] || ci_packages+=(slurm-wlm munge openssh-server)

not_installed() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t missing < <(not_installed "${packages[@]}")
mapfile -t ci_missing < <(not_installed "${ci_packages[@]}")
[ ${#missing[@]} -eq 0 ] && [ ${#ci_missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing:" "${missing[@]}" "${ci_missing[@]}"
$sudo apt-get update -q
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi
# Slurm's recommends (more plugins, hwloc's) are some thirty packages the test never loads.
# Their services must not start: the system's sshd would listen on every address. Where no
# policy-rc.d says so already, one refuses every start for the length of the install.
if [ ${#ci_missing[@]} -gt 0 ]; then
  policy=/usr/sbin/policy-rc.d
  made_policy=false
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
    made_policy=true
    trap '[ "$made_policy" = false ] || $sudo rm -f "$policy"' EXIT
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends \
    "${ci_missing[@]}"
fi
