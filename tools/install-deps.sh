#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  libpng-dev zlib1g-dev  # the simulator reads and writes PNG without Qt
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
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
