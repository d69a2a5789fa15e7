#!/usr/bin/env bash
# Fails when a text the window says through tr() has no Japanese translation: lupdate reads the
# sources into a copy of the translation file, which must then hold no unfinished entry.
set -euo pipefail
lupdate=$1
ts=$2
shift 2
copy=$(mktemp --suffix=.ts)
trap 'rm -f "$copy"' EXIT
cp "$ts" "$copy"
"$lupdate" -silent -no-obsolete -locations none "$@" -ts "$copy"
if grep -q 'type="unfinished"' "$copy"; then
  echo "untranslated texts (run lupdate on $ts and translate them):" >&2
  grep -B1 'type="unfinished"' "$copy" | grep '<source>' >&2
  exit 1
fi
echo "every text of the window has its translation"
