#!/usr/bin/env bash
# Builds and runs every test, after checking the sources' formatting and the shell scripts: the
# release build, then the sanitizer build, then the sweep's tests under ThreadSanitizer (its draws
# may be made on a second thread), then the page in WebAssembly under Node and headless
# chromium, then the core's Windows cross build under Wine, then the fuzzers for a bounded time.
# The builds treat warnings as errors (KESTRAVA_WERROR in their presets). Installs what is
# missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

echo "== format"
bash tools/check-format.sh
echo "== shellcheck"
bash tools/check-scripts.sh

for preset in release asan; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

echo "== tsan"
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan

echo "== web"
bash tools/test-web.sh

echo "== windows core"
bash tools/test-windows.sh

if [ -x tools/fuzz.sh ] || [ -f tools/fuzz.sh ]; then
  echo "== fuzz"
  bash tools/fuzz.sh
fi
