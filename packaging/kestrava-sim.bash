# bash completion for kestrava-sim

_kestrava_sim() {
  # _init_completion sets all five; words and cword are declared so they stay local.
  # shellcheck disable=SC2034
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    --map | --out)
      _filedir '@(bmp|BMP|png|PNG)'
      return
      ;;
    --census | --summary | --tally)
      _filedir '@(csv|CSV)'
      return
      ;;
    --plot | --replay)
      _filedir '@(png|PNG)'
      return
      ;;
    --gif)
      _filedir '@(gif|GIF)'
      return
      ;;
    --gif-scale)
      mapfile -t COMPREPLY < <(compgen -W '1 2 3' -- "$cur")
      return
      ;;
    --frames)
      _filedir -d
      return
      ;;
    --sweep)
      mapfile -t COMPREPLY < <(compgen -W 'plain fast' -- "$cur")
      return
      ;;
    --threads)
      mapfile -t COMPREPLY < <(compgen -W '1 2' -- "$cur")
      return
      ;;
    --seed | --generations | --double | --every | --seeds | --jobs)
      # numbers: nothing to offer
      return
      ;;
  esac
  $split && return

  if [[ $cur == -* ]]; then
    local options='--map --seed --generations --double --favour --plain --sweep --threads --out --census --plot
      --frames --replay --gif --gif-scale --every --quiet --seeds --jobs --summary --tally --help'
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  fi
} &&
  complete -F _kestrava_sim kestrava-sim
