#!/usr/bin/env bash
# Fails when a C++ source of the project differs from what clang-format makes of it with the
# root .clang-format; prints the differences. `clang-format -i FILE` fixes one. Takes the files
# git tracks or would track (new ones too), or, outside a git checkout, those under the source
# folders.
set -euo pipefail
cd "$(dirname "$0")/.."

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' |
    while read -r file; do [ -f "$file" ] && echo "$file"; done)
else
  mapfile -t sources < <(find app bench components sim tests tools web \
    \( -name '*.cpp' -o -name '*.h' \) | sort)
fi
if [ ${#sources[@]} -eq 0 ]; then
  echo "check-format: no C++ sources found" >&2
  exit 1
fi
if ! clang-format --style=file --dry-run --Werror "${sources[@]}"; then
  echo "check-format: the files above are not formatted (clang-format -i FILE)" >&2
  exit 1
fi
echo "check-format: ${#sources[@]} files formatted"
