#!/usr/bin/env bash
# The fast sweep of two revisions against each other at the steady state on the world map, their
# generations timed in turn inside one process (revisions/Alternate.cpp). Both orders of the two
# in the program are run, and the figure is the geometric mean of new/old over both, which takes
# out what the order alone does (a few hundredths). Fails if the two revisions' worlds part.
#
# usage: bench/sim/compare-revisions.sh OLD [NEW]   (git revisions; NEW defaults to the working
#   tree) WARM (300 generations), TIMED (800), ROUNDS (2), CXX (g++), NEW_FLAGS (for NEW only:
#   -DKESTRAVA_SIDE_OWN_THREAD makes its draws on a thread of their own)
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  sed -n '7,9s/^# //p' "$0" >&2
  exit 2
fi
old=$1
new=${2:-}
warm=${WARM:-300}
timed=${TIMED:-800}
rounds=${ROUNDS:-2}
cxx=${CXX:-g++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sim sources of a revision, or of the working tree for an empty one.
sources() {
  mkdir -p "$2/obj"
  if [ -z "$1" ]; then
    cp -r "$here/sim" "$2/"
  elif ! git -C "$here" archive "$1" sim | tar -x -C "$2"; then
    echo "compare-revisions: no revision $1" >&2
    exit 2
  fi
}
sources "$old" "$work/old"
sources "$new" "$work/new"

flags=(-O3 -DNDEBUG -std=c++20 "-DKESTRAVA_WORLD_MAP=\"$here/assets/Map.bmp\"")
echo "compiling ${old} and ${new:-the working tree}..." >&2
pids=()
for side in old new; do
  extra=()
  if [ "$side" = new ] && [ -n "${NEW_FLAGS:-}" ]; then read -r -a extra <<<"$NEW_FLAGS"; fi
  includes=(-I"$work/$side/sim" -I"$here/bench/sim" -I"$here/bench/sim/revisions")
  # Each revision in a namespace of its own, so that both link into one program.
  for f in "$work/$side"/sim/*.cpp "$here/bench/sim/WorldMap.cpp"; do
    "$cxx" "${flags[@]}" "${extra[@]}" -Dkestrava=kestrava_$side "${includes[@]}" -c "$f" \
      -o "$work/$side/obj/$(basename "$f" .cpp).o" &
    pids+=($!)
  done
  for maker in MakeFirstSide MakeSecondSide; do
    "$cxx" "${flags[@]}" "${extra[@]}" -Dkestrava=kestrava_$side -DKESTRAVA_SIDE_MAKER=$maker \
      "${includes[@]}" \
      -c "$here/bench/sim/revisions/Side.cpp" -o "$work/$side/$maker.o" &
    pids+=($!)
  done
done
"$cxx" "${flags[@]}" -I"$here/bench/sim/revisions" -c "$here/bench/sim/revisions/Alternate.cpp" \
  -o "$work/Alternate.o" &
pids+=($!)
for pid in "${pids[@]}"; do wait "$pid"; done
"$cxx" "$work/Alternate.o" "$work"/old/obj/*.o "$work/old/MakeFirstSide.o" \
  "$work"/new/obj/*.o "$work/new/MakeSecondSide.o" -o "$work/old-then-new" -pthread
"$cxx" "$work/Alternate.o" "$work"/new/obj/*.o "$work/new/MakeFirstSide.o" \
  "$work"/old/obj/*.o "$work/old/MakeSecondSide.o" -o "$work/new-then-old" -pthread

echo "new = ${new:-the working tree}, old = $old; $warm generations warm, $timed timed, $rounds rounds"
printf '%-6s %14s %14s %10s %10s\n' round new/old-first old/new-first new/old old-us
product=1
for i in $(seq 1 "$rounds"); do
  forwardLine=$("$work/old-then-new" "$warm" "$timed")
  backwardLine=$("$work/new-then-old" "$warm" "$timed")
  read -r forward oldUs _ <<<"$forwardLine"
  read -r backward _ _ <<<"$backwardLine"
  ratio=$(awk -v f="$forward" -v b="$backward" 'BEGIN { printf "%.4f", sqrt(f / b) }')
  product=$(awk -v p="$product" -v r="$ratio" 'BEGIN { printf "%.8f", p * r }')
  printf '%-6s %14s %14s %10s %10s\n' "$i" "$forward" "$backward" "$ratio" "$oldUs"
done
awk -v p="$product" -v n="$rounds" 'BEGIN { printf "new/old, geometric mean: %.3f\n", p ^ (1 / n) }'
