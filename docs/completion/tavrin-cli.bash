# SPDX-License-Identifier: MIT
# bash completion for tavrin-cli: subcommands, options, port names and .zpr
# images. The subcommands and options are read from the program's own
# --help, so a new option completes without a change here; only what an
# option's value is (a port, an image, a folder ...) is known below.

# The words of `tavrin-cli [SUBCOMMAND] --help` under HEADING ("Subcommands"
# or "Options"): the first column, options split at their commas; an option
# that takes a value (a type after its names) is printed with a trailing "=".
_tavrin_cli_help_words() {
    local heading=$1
    shift
    "$@" --help 2>/dev/null | awk -v heading="$heading:" '
        /^[^ ]/ { inside = ($0 == heading); next }
        !inside || !/^  [^ ]/ { next }
        {
            sub(/^ +/, "")
            split($0, columns, /  +/)       # names and value type | description
            count = split(columns[1], parts, " ")
            value = (count > 1) ? "=" : ""
            n = split(parts[1], names, ",")
            for (i = 1; i <= n; i++) print names[i] value
        }'
}

_tavrin_cli() {
    local cur prev words cword
    _init_completion -n : || return

    local program=${words[0]} subcommand="" i
    # The subcommand is the first word that is not an option (the program's
    # own options take no value).
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -*) ;;
            *) subcommand=${words[i]}; break ;;
        esac
    done

    if [[ -z $subcommand ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$(_tavrin_cli_help_words Options "$program" | tr -d =)" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$(_tavrin_cli_help_words Subcommands "$program")" -- "$cur"))
        fi
        return
    fi

    local options
    options=$(_tavrin_cli_help_words Options "$program" "$subcommand")
    # The value of an option that takes one.
    if [[ $prev == -* ]] && grep -qxF -- "$prev=" <<<"$options"; then
        case $prev in
            --port)
                COMPREPLY=($(compgen -W "virtual $("$program" ports 2>/dev/null | awk 'NR > 1 { print $1; print $2 }')" -- "$cur"))
                __ltrim_colon_completions "$cur"
                ;;
            --expect | -o | --output) _filedir zpr ;;
            --out) _filedir -d ;;
            --product | --tag | --station | --history-db | --since | --until | --limit) ;;
            --outcome)
                COMPREPLY=($(compgen -W "complete cancelled open_failed write_failed file_error thread_failed interrupted running" -- "$cur"))
                ;;
            --history) _filedir sqlite ;;
            --section)
                # ADDRESS:FILE: the file after the colon.
                if [[ $cur == *:* ]]; then
                    local address=${cur%%:*} file
                    while IFS= read -r file; do
                        COMPREPLY+=("$address:$file")
                    done < <(compgen -f -- "${cur#*:}")
                    __ltrim_colon_completions "$cur"
                    compopt -o nospace 2>/dev/null
                fi
                ;;
            *) _filedir ;;
        esac
        return
    fi

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(tr -d = <<<"$options")" -- "$cur"))
        return
    fi
    # Otherwise a positional: the image, for the subcommands that take one.
    case $subcommand in
        info | download) _filedir zpr ;;
    esac
} &&
    complete -F _tavrin_cli tavrin-cli
