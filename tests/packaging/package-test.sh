#!/usr/bin/env bash
# Builds the Debian package and checks it as Debian's tools and a user's machine see it: the
# control fields, lintian, the desktop entry, the AppStream metadata, the manual pages and the
# icons, then both programs run from the unpacked package, away from the source and build trees.
# usage: package-test.sh BUILD_DIR SOURCE_DIR VERSION WINDOW_CHECK
set -uo pipefail
[ $# -eq 4 ] || { echo "usage: package-test.sh BUILD_DIR SOURCE_DIR VERSION WINDOW_CHECK" >&2; exit 2; }
build=$(realpath "$1") source=$(realpath "$2") version=$3 window_check=$(realpath "$4")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

arch=$(dpkg --print-architecture)
deb=$build/kestrava_${version}_${arch}.deb
rm -f "$deb"
if ! cmake --build "$build" --target package >"$work/package.log" 2>&1; then
  cat "$work/package.log" >&2
  echo "FAIL: cmake --build --target package" >&2
  exit 1
fi
[ -f "$deb" ] || { echo "FAIL: no $deb after building the package" >&2; exit 1; }

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kestrava ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
for needed in fonts-ipafont-gothic libqt6widgets6 libqt6gui6 libc6; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
[ "$(field Description | wc -l)" -ge 4 ] || fail "the long description is missing"

# Lintian: no errors; every other tag it reports is explained in the README.
lintian --pedantic --display-info "$deb" >"$work/lintian.txt" 2>&1
while read -r level tag; do
  case $level in
    E:) fail "lintian error: $tag" ;;
    *) grep -qF "\`${tag%% *}\`" "$source/README.md" ||
      fail "lintian ${level%:} ${tag%% *} is not explained in README.md" ;;
  esac
done < <(sed -nE 's/^([EWIPX]:) kestrava[^:]*: (.*)/\1 \2/p' "$work/lintian.txt")

root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x" >&2; exit 1; }
desktop=$(ls "$root"/usr/share/applications/*.desktop 2>/dev/null)
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml 2>/dev/null)
for f in usr/bin/kestrava-sim usr/games/kestrava usr/share/man/man1/kestrava-sim.1.gz \
  usr/share/man/man6/kestrava.6.gz usr/share/doc/kestrava/copyright \
  usr/share/doc/kestrava/changelog.gz; do
  [ -f "$root/$f" ] || fail "the package lacks /$f"
done

# The desktop entry and the AppStream metadata, and that they name each other and the version.
if [ -n "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate $(basename "$desktop")"
  grep -q '^Name\[ja\]=' "$desktop" || fail "the desktop entry has no Japanese name"
  grep -q '^Keywords=' "$desktop" || fail "the desktop entry has no keywords"
else
  fail "the package holds no desktop entry"
fi
if [ -n "$metainfo" ]; then
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $(basename "$metainfo")"
  grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metadata lacks release $version"
  grep -qF ">$(basename "$desktop")</launchable>" "$metainfo" ||
    fail "the metadata's launchable is not $(basename "$desktop")"
else
  fail "the package holds no AppStream metadata"
fi

# Icons at every size, each as large as its folder says.
for size in 16 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/kestrava.png
  file -b "$icon" | grep -q "PNG image data, $size x $size," || fail "no $size px icon: $icon"
done

# Manual pages: rendered without a warning, with the sections a manual page has.
for page in "$root"/usr/share/man/man*/*.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $(basename "$page"): $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)
  for section in NAME SYNOPSIS OPTIONS "EXIT STATUS" EXAMPLES FILES; do
    grep -qx "$section" <<<"$text" || fail "$(basename "$page") has no $section section"
  done
done

# The completion sits where bash-completion looks for it.
completions=$(pkg-config --variable=completionsdir bash-completion)
[ -f "$root$completions/kestrava-sim" ] || fail "no completion in $completions"

# Nothing installed points back into the trees the package was built from.
leaks=$(grep -rlF -e "$build" -e "$source" "$root" 2>/dev/null)
[ -z "$leaks" ] || fail "installed files name the build or source tree: $leaks"

# Both programs from the unpacked tree, in an empty folder with a bare environment: the
# simulator gives what the build tree's gives, the window paints a generation and exits.
mkdir -p "$work/run" "$work/home"
bare=(env -i "HOME=$work/home" "PATH=/usr/bin:/bin" "LANG=C.UTF-8")
cd "$work/run" || exit 1
if "${bare[@]}" "$root/usr/bin/kestrava-sim" --seed 7 --generations 22 --out installed.png \
  --census installed.csv --plot installed-chart.png --quiet; then
  "$build/app/kestrava-sim/kestrava-sim" --seed 7 --generations 22 --out built.png \
    --census built.csv --quiet
  cmp -s installed.png built.png || fail "the installed kestrava-sim's raster differs"
  cmp -s installed.csv built.csv || fail "the installed kestrava-sim's census differs"
  # The chart comes from the installed module, found from the installed program.
  file -b installed-chart.png | grep -q "PNG image data, 1600 x 900," ||
    fail "the installed kestrava-sim's chart is not a 1600 x 900 PNG"
else
  fail "the installed kestrava-sim failed with status $?"
fi
"${bare[@]}" bash "$source/tools/with-xvfb.sh" "$window_check" "$root/usr/games/kestrava" ||
  fail "the installed kestrava"

[ "$failures" -eq 0 ] && echo "$(basename "$deb"): all checks passed"
[ "$failures" -eq 0 ]
