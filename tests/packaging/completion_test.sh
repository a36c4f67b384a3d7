#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shell completions the build wrote from each program's options, used as the shells find them
# once installed: bash through bash-completion's loader (XDG_DATA_DIRS pointing at the build's
# completions folder, laid out as share/ is), fish through its `complete -C` when fish is installed,
# and zsh's scripts parsed when zsh is.
# Usage: completion_test.sh COMPLETIONS_DIR SCRATCH_DIR   (SCRATCH_DIR is made and removed)
set -euo pipefail
completions=$(cd "$1" && pwd)
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/folder"
trap 'rm -rf "$scratch"' EXIT
touch "$scratch/world.dat"
cd "$scratch"
failures=0

# LINE|WORDS: what bash offers at the end of LINE (a trailing space starts a new word), sorted.
bash_cases=(
    "orb --thr|--threads"
    "orb --world |folder world.dat"
    "orb --record |folder"
    "orb --threads |"
    "orb-world |check cluster info position"
    "orb-world check |folder world.dat"
    "orb-world cluster world.dat |"
    "orb-world info --|--help"
    "orb-world -|--help --verbose --version -h -v"
    "orb-mkworld --textures |folder"
    "orb-mkworld -o |folder world.dat"
    "orb-mkworld --vox=|folder world.dat"
    "orb-mkworld --grid |"
    "orb-mkworld |folder world.dat"
    "orb-render --view 2 --world |folder world.dat"
    "orb-render --no-|--no-skip"
    "orb-bmp c|colors convert"
    "orb-bmp colors in.bmp |"
    "orb-bmp half --shift|--shift-x --shift-y"
)
bash_completions=$(
    XDG_DATA_DIRS=$completions bash --norc --noprofile -c '
        source /usr/share/bash-completion/bash_completion
        for case in "$@"; do
            line=${case%%|*}
            read -ra COMP_WORDS <<<"${line//=/ = }"
            [[ $line == *" " || $line == *= ]] && COMP_WORDS+=("")
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            COMP_LINE=$line
            COMP_POINT=${#line}
            _completion_loader "${COMP_WORDS[0]}"
            registration=$(complete -p "${COMP_WORDS[0]}") || { echo "$line|no completion loaded"; continue; }
            function=${registration#*-F }
            function=${function%% *}
            COMPREPLY=()
            "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
            echo "$line|$(printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd " ")"
        done' bash "${bash_cases[@]}"
)
mapfile -t got <<<"$bash_completions"
for i in "${!bash_cases[@]}"; do
    if [[ ${got[i]:-} != "${bash_cases[i]}" ]]; then
        echo "FAIL: bash completes '${bash_cases[i]%%|*}' to '${got[i]#*|}', not '${bash_cases[i]#*|}'"
        failures=$((failures + 1))
    fi
done

if command -v fish >/dev/null; then
    # LINE|WORDS: the words fish offers (without their descriptions), sorted.
    fish_cases=(
        "orb --thr|--threads"
        "orb-world |check cluster info position"
        "orb-mkworld --textures |folder/"
        "orb-render --no-|--no-skip"
    )
    for case in "${fish_cases[@]}"; do
        line=${case%%|*}
        program=${line%% *}
        got=$(fish --no-config -c "source '$completions/fish/vendor_completions.d/$program.fish'; complete -C '$line'" |
            cut -f1 | sort | paste -sd " ")
        if [[ $got != "${case#*|}" ]]; then
            echo "FAIL: fish completes '$line' to '$got', not '${case#*|}'"
            failures=$((failures + 1))
        fi
    done
else
    echo "fish is not installed: its completions are not tried"
fi
if command -v zsh >/dev/null; then
    for script in "$completions"/zsh/vendor-completions/_*; do
        zsh -n "$script" || { echo "FAIL: zsh cannot parse $script"; failures=$((failures + 1)); }
    done
else
    echo "zsh is not installed: its completions are not parsed"
fi

[ "$failures" -eq 0 ] || exit 1
echo "shell completions: all cases passed"
