#!/usr/bin/env bash
# Builds the program and opens its window; without a display, runs the headless simulator.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release

window=build/release/app/kestrava/kestrava
if [ -x "$window" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$window" "$@"
fi
[ -x "$window" ] && echo "No display found: running the headless simulator instead." >&2
exec build/release/app/kestrava-sim/kestrava-sim "$@"
