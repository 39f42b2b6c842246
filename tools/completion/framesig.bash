# bash completion for framesig: its commands, their options and the values
# of the options that take a few words. Everything is read from the
# program's own help as it completes, so it names what the program takes.

# The commands and options of `framesig WORDS... --help`, one per line:
# "command NAME" for the commands it lists, "option NAME PLACEHOLDER" for
# each option, PLACEHOLDER empty for a flag.
_framesig_help_words() {
  "$@" --help 2>/dev/null | awk '
    /^[A-Za-z].*:$/ { commands = ($0 ~ /^Commands:$/); next }
    commands && /^  [a-z]/ { print "command", $1; next }
    /^  +-/ {
      line = $0
      sub(/^ +/, "", line)
      # An option line: its names, two spaces, what it does.
      if (split(line, parts, /  +/) < 2) next
      count = split(parts[1], names, /, */)
      placeholder = ""
      for (i = count; i >= 1; i--) {
        split(names[i], word, " ")
        # "-o, --output REF": the short name takes what the long one takes.
        if (word[2] != "" || word[1] !~ /^-[A-Za-z]$/) placeholder = word[2]
        if (word[1] ~ /^-/) print "option", word[1], placeholder
      }
    }'
}

_framesig() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local program=${COMP_WORDS[0]}
  local -a path=()
  local i word help
  # The command words come first: each one a command of the words before.
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    [[ $word == -* ]] && break
    if [[ ${#path[@]} -eq 0 && $word == help ]]; then
      continue
    fi
    help=$(_framesig_help_words "$program" "${path[@]}")
    grep -qx "command $word" <<<"$help" || break
    path+=("$word")
  done
  help=$(_framesig_help_words "$program" "${path[@]}")

  local previous=${COMP_WORDS[COMP_CWORD - 1]}
  if ((COMP_CWORD > 1)) && [[ $previous == -* ]]; then
    local placeholder
    placeholder=$(awk -v name="$previous" '$1 == "option" && $2 == name { print $3 }' <<<"$help")
    case $placeholder in
      "") ;;
      *'|'*)
        COMPREPLY=($(compgen -W "${placeholder//|/ }" -- "$cur"))
        return
        ;;
      FILE | REF | DIR | MANIFEST | INPUT)
        COMPREPLY=($(compgen -f -- "$cur"))
        compopt -o filenames 2>/dev/null
        return
        ;;
      *)
        return  # a number or another value: nothing to offer
        ;;
    esac
  fi

  local commands options
  commands=$(awk '$1 == "command" { print $2 }' <<<"$help")
  options=$(awk '$1 == "option" { print $2 }' <<<"$help")
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [[ -n $commands && ${#path[@]} -eq $((COMP_CWORD - 1)) ]] ||
    [[ ${COMP_WORDS[1]} == help && -n $commands ]]; then
    [[ ${#path[@]} -eq 0 ]] && commands+=$'\nhelp'
    COMPREPLY=($(compgen -W "$commands" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
  fi
}

complete -F _framesig framesig
