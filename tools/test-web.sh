#!/usr/bin/env bash
# The page: builds the web preset, then runs its tests: the rules core's own tests built for
# WebAssembly and the core against kestrava-sim, under Node, and the page in Debian's chromium,
# headless (no display needed), driven by Playwright from the lock file in web/. Uses the release
# build's kestrava-sim.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's emscripten runs its optimiser with the system's node, which finds Debian's acorn here.
export NODE_PATH=/usr/share/nodejs
cmake --preset web
cmake --build --preset web
ctest --test-dir build/web --output-on-failure
[ -x build/release/app/kestrava-sim/kestrava-sim ] || {
  cmake --preset release
  cmake --build --preset release --target kestrava-sim
}
(cd web && npm ci --no-audit --no-fund)

sim=build/release/app/kestrava-sim/kestrava-sim
node web/tests/differential.mjs build/web/site "$sim" assets
node web/tests/png-variants.mjs build/web/site "$sim"
node web/tests/page.mjs build/web/site "$sim" assets
