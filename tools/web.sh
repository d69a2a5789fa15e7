#!/usr/bin/env bash
# Builds the page and serves it on 127.0.0.1 for a person to try: bash tools/web.sh [PORT]
set -euo pipefail
cd "$(dirname "$0")/.."

export NODE_PATH=/usr/share/nodejs  # Debian's emscripten finds Debian's acorn here
cmake --preset web
cmake --build --preset web
exec node web/serve.mjs build/web/site "${1:-8870}"
