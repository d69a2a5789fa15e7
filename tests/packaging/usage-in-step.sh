#!/usr/bin/env bash
# The manual pages and the bash completion offer exactly the options the programs' own usage
# text shows. usage: usage-in-step.sh KESTRAVA_SIM KESTRAVA PACKAGING_DIR
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: usage-in-step.sh KESTRAVA_SIM KESTRAVA PACKAGING_DIR" >&2; exit 2; }
sim=$1 window=$2 packaging=$3

# Options documented ahead of the work that adds them to the programs; empty these lists as
# that work lands.
pending_sim=""
pending_window=""

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

options_of_usage() { grep -oE -- '--[a-z][a-z-]*' | sort -u; }

# The tag lines of the OPTIONS section: the line after each .TP; a name's inner hyphens may be
# escaped too (\-\-gif\-scale).
options_of_page() {
  awk '/^\.SH /{inside = ($2 == "OPTIONS")} inside && tag {print} {tag = ($0 == ".TP")}' "$1" |
    grep -oE -- '(\\-)+[a-z]([a-z-]|\\-)*' | sed 's/\\-/-/g' | sort -u
}

# What bash offers after "kestrava-sim --", through bash-completion itself.
options_of_completion() {
  bash -c '
    source /usr/share/bash-completion/bash_completion || exit 1
    source "$1" || exit 1
    COMP_WORDS=(kestrava-sim --) COMP_CWORD=1 COMP_LINE="kestrava-sim --" COMP_POINT=15
    _kestrava_sim kestrava-sim -- kestrava-sim
    printf "%s\n" "${COMPREPLY[@]}"' _ "$1" | sort -u
}

# compare WHAT SHOWN DOCUMENTED PENDING: every shown option is documented, and every documented
# one is shown or pending. The usage text need not list -h and --help.
compare() {
  local what=$1 shown=$2 documented=$3 pending=$4 missing="" extra=""
  for o in $shown; do grep -qxF -- "$o" <<<"$documented" || missing+=" $o"; done
  for o in $documented; do
    case " $pending -h --help " in *" $o "*) continue ;; esac
    grep -qxF -- "$o" <<<"$shown" || extra+=" $o"
  done
  [ -z "$missing" ] || fail "$what lacks$missing"
  [ -z "$extra" ] || fail "$what offers$extra, which the program's usage text does not show"
}

sim_usage=$("$sim" --help) || fail "kestrava-sim --help exited with status $?"
sim_shown=$(options_of_usage <<<"$sim_usage")
[ -n "$sim_shown" ] || fail "kestrava-sim --help shows no options"
compare "kestrava-sim.1" "$sim_shown" "$(options_of_page "$packaging/man/kestrava-sim.1.in")" \
  "$pending_sim"
completion=$(options_of_completion "$packaging/kestrava-sim.bash")
[ -n "$completion" ] || fail "the bash completion offers nothing after --"
compare "the bash completion of kestrava-sim" "$sim_shown" "$completion" "$pending_sim"

window_usage=$(QT_QPA_PLATFORM=offscreen timeout 10 "$window" --help) ||
  fail "kestrava --help exited with status $?"
window_shown=$(options_of_usage <<<"$window_usage")
[ -n "$window_shown" ] || fail "kestrava --help shows no options"
compare "kestrava.6" "$window_shown" "$(options_of_page "$packaging/man/kestrava.6.in")" \
  "$pending_window"

[ "$failures" -eq 0 ] && echo "manual pages and completion agree with the usage texts"
[ "$failures" -eq 0 ]
