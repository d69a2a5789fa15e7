#!/usr/bin/env bash
# Runs shellcheck over the project's shell scripts: those named *.sh or *.bash and those that
# start with a shell's #! line. Takes the files git tracks or would track (new ones too), or,
# outside a git checkout, those under the project's folders.
set -euo pipefail
cd "$(dirname "$0")/.."

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard)
else
  mapfile -t files < <(find . \( -path ./build -o -path ./.git -o -name node_modules \) -prune \
    -o -type f -print | sort)
fi
scripts=()
for file in "${files[@]}"; do
  [ -f "$file" ] || continue
  case ${file##*/} in
    *.sh | *.bash) scripts+=("$file") ;;
    *.*) ;;
    *) head -n 1 "$file" | grep -qE '^#!.*\b(ba)?sh\b' && scripts+=("$file") ;;
  esac
done
if [ ${#scripts[@]} -eq 0 ]; then
  echo "check-scripts: no shell scripts found" >&2
  exit 1
fi
shellcheck "${scripts[@]}"
echo "check-scripts: ${#scripts[@]} scripts pass shellcheck"
