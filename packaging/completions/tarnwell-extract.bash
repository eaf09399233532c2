# bash completion for tarnwell-extract: options, modes, formats; file names otherwise.
_tarnwell_extract() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    # "--mode=3": bash splits at the "=", so the option is the word before it.
    if [[ $cur == "=" ]]; then
        prev=${COMP_WORDS[COMP_CWORD-1]}
        cur=
    elif [[ $prev == "=" ]] && ((COMP_CWORD >= 2)); then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi
    case $prev in
        --mode)
            COMPREPLY=($(compgen -W '1 2 3 4 5 6 7 8 9 10' -- "$cur"))
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W 'rows jsonl records text csv clipboard' -- "$cur"))
            return
            ;;
        --above | --below | --ext | -j | --threads | --label | --glob | -m | --max-count)
            COMPREPLY=()
            return
            ;;
        --output | --files-from)
            COMPREPLY=()  # file names, by the default completion
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--mode --above --below --strict --unique --format -H --with-filename
            -n --line-number -0 --null --output --ext --raw --no-ocr -v --verbose -j --threads --list-files
            --files-from --label -l --files-with-addresses -L --files-without-address --count
            --stats --glob --no-filename --follow -q --quiet -m --max-count -s --no-messages
            --spreadsheet-safe -h --help -V --version' \
            -- "$cur"))
        return
    fi
    COMPREPLY=()  # files and folders, by the default completion
}
complete -o bashdefault -o default -F _tarnwell_extract tarnwell-extract
