#!/usr/bin/env bash
# Cross-builds the Qt-free core (sim/) and its tests for 64-bit Windows with Debian's MinGW-w64
# tool chain and runs every test program under Wine. Where the packages are missing, a
# developer's machine skips this with a line saying so; CI (CI set) installs them instead.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-mingw-w64-x86-64-posix wine wine64 googletest)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ -z "${CI:-}" ]; then
    echo "SKIPPED: Windows cross build of the core: missing packages ${missing[*]}" \
      "(apt-get install ${missing[*]})"
    exit 0
  fi
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  # Wine's recommends bring a desktop's worth of libraries the console tests never load.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

build=build/windows-core
cmake -S tools/windows-core -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DKESTRAVA_WERROR=ON >/dev/null
cmake --build "$build"

# A prefix of its own, so no developer's Wine settings take part; made once and kept.
export WINEPREFIX="$PWD/$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1 || true
mapfile -t programs < <(find "$build/tests" -name '*.exe' | sort)
if [ ${#programs[@]} -eq 0 ]; then
  echo "Windows cross build: no test program was built" >&2
  exit 1
fi
failed=()
for program in "${programs[@]}"; do
  echo "-- wine $(basename "$program")"
  wine "$program" --gtest_brief=1 || failed+=("$(basename "$program")")
done
wineserver -k 2>/dev/null || true
if [ ${#failed[@]} -gt 0 ]; then
  echo "Windows cross build: failed under Wine: ${failed[*]}" >&2
  exit 1
fi
echo "Windows cross build: ${#programs[@]} test programs passed under Wine"
