#!/usr/bin/env bash
# Fails when a project include runs up the layers, or does not name its folder.
#   common → model → platform → game/core → game/res → game/session → game/dialogs → game/shell → game
#   checker uses common, model and platform; ranking uses common and model.
# A folder may include itself and the folders its rule lists; tests/, bench/ and tools/ may
# include anything. Usage: check_layers.sh [REPOSITORY ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# folder: the folders it may include (itself included)
declare -A allowed=(
    [common]="common"
    [model]="common model"
    [platform]="common model platform"
    [game/core]="common model platform game/core"
    [game/res]="common model platform game/core game/res"
    [game/session]="common model platform game/core game/res game/session"
    [game/dialogs]="common model platform game/core game/res game/session game/dialogs"
    [game/shell]="common model platform game/core game/res game/session game/dialogs game/shell"
    [game]="common model platform game/core game/res game/session game/dialogs game/shell game"
    [checker]="common model platform checker"
    [ranking]="common model ranking"
)
free_folders="tests bench tools"

# The folder a path belongs to: the longest folder of the rules that holds it.
folder_of() {
    local path=$1 best="" f
    for f in "${!allowed[@]}" $free_folders; do
        if [[ $path == "$f"/* && ${#f} -gt ${#best} ]]; then
            best=$f
        fi
    done
    echo "$best"
}

# The source files: tracked and new ones in a git checkout, else every one outside build folders.
sources() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files --cached --others --exclude-standard '*.cpp' '*.h'
    else
        find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -printf '%P\n'
    fi
}

failures=0
while IFS= read -r file; do
    from=$(folder_of "$file")
    [[ -z $from ]] && continue
    while IFS=: read -r line target; do
        [[ $target == *.moc ]] && continue # generated next to the build
        if [[ $target != */* ]]; then
            echo "$file:$line: include \"$target\" does not name its folder"
            failures=$((failures + 1))
            continue
        fi
        if [[ ! -f $target ]]; then
            echo "$file:$line: include \"$target\" names no file of the repository"
            failures=$((failures + 1))
            continue
        fi
        [[ " $free_folders " == *" $from "* ]] && continue
        to=$(folder_of "$target")
        if [[ " ${allowed[$from]} " != *" $to "* ]]; then
            echo "$file:$line: $from may not include $target ($to is not below it)"
            failures=$((failures + 1))
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
                 sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
done < <(sources)

if ((failures > 0)); then
    echo "check_layers: $failures include(s) break the layering"
    exit 1
fi
echo "check_layers: every include names its folder and runs down the layers"
