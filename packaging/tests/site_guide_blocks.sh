#!/usr/bin/env bash
# Checks the site guide's shell blocks as a technician meets them, in order: every block parses, and
# every variable a block reads was set by a step before it (a block of the guide, or an `export` the
# guide's text asks for), so that no step has to be rewritten to run. The blocks marked
# "packaging/tests/site_guide_blocks.sh runs this block as it stands" then run as they stand, once
# for each station folder the guide names (`export KENO_HOME=...` in its text), each in a fresh home
# of its own (no ~/.config yet, as a new account has it), with the installed files of a temporary
# root standing for /usr: each must run to its end and leave autostart entries that
# desktop-file-validate passes, that start the root's Pulsewatch, in that folder.
set -euo pipefail
root=$1
guide=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Every block, in order (all/NNN.sh), and the marked ones (marked/NNN.sh): the indented lines after
# a blank line, up to the first line of text.
mkdir "$work/all" "$work/marked"
awk -v dir="$work" '
    /site_guide_blocks\.sh runs this block as it stands/ { marked = 1 }
    /^    / && (inside || previous == "") {
        if (!inside) { n++; inside = 1; file = sprintf("%s/all/%03d.sh", dir, n) }
        print substr($0, 5) > file
        if (marked) print substr($0, 5) > sprintf("%s/marked/%03d.sh", dir, n)
        previous = $0; next
    }
    inside && $0 != "" { inside = 0; marked = 0 }
    !inside && $0 != "" && !/site_guide_blocks\.sh runs this block/ { marked = 0 }
    { previous = $0 }
' "$guide"
blocks=("$work"/all/*.sh)
[[ -e ${blocks[0]} ]] || { echo "FAIL: the guide has no block"; exit 1; }

# What the text asks to export, and the shell's own, are set before any block.
set_before=" HOME $(grep -o '`export [A-Za-z_][A-Za-z0-9_]*=' "$guide" | sed 's/`export //; s/=$//' | sort -u | tr '\n' ' ') "
for block in "${blocks[@]}"; do
    name=$(basename "$block" .sh)
    bash -n "$block" 2>"$work/parse" || fail "block $name does not parse: $(cat "$work/parse")"
    # Read before set within the block counts too: a line's assignments come after its reads.
    while IFS= read -r line; do
        for variable in $(grep -o '\$[{]\{0,1\}[A-Za-z_][A-Za-z0-9_]*' <<<"$line" | tr -d '${' | sort -u); do
            [[ $set_before == *" $variable "* ]] ||
                fail "block $name reads \$$variable, which no step before it sets: $line"
        done
        for variable in $(grep -oE '(^|[[:space:];&|])(export +)?[A-Za-z_][A-Za-z0-9_]*=' <<<"$line" |
                              sed -E 's/^[[:space:];&|]*(export +)?//; s/=$//'); do
            set_before+="$variable "
        done
        for variable in $(sed -nE 's/.*\bread( +-[A-Za-z]+)* +([A-Za-z_][A-Za-z0-9_]*).*/\2/p' <<<"$line"); do
            set_before+="$variable "
        done
    done <"$block"
done

marked=("$work"/marked/*.sh)
[[ -e ${marked[0]} ]] || { echo "FAIL: the guide marks no block"; exit 1; }
mapfile -t folders < <(grep -o '`export KENO_HOME=[^`]*`' "$guide" | sed 's/^`export KENO_HOME=//; s/`$//' | sort -u)
[[ ${#folders[@]} -ge 2 ]] || fail "the guide names no station folder for the master station and a station PC"
runs=0
for block in "${marked[@]}"; do
    sed -i "s|/usr/share/keno/|$root/usr/share/keno/|g" "$block"
    for folder in "${folders[@]}"; do
        runs=$((runs + 1))
        name="$(basename "$block" .sh) with KENO_HOME=$folder"
        home=$work/home$runs
        mkdir -p "$home"
        # The folder as the shell expands it in this home, a "~" too.
        site=$(cd "$home" && HOME=$home bash -c "export KENO_HOME=$folder && echo \"\$KENO_HOME\"")
        if ! output=$(cd "$home" && HOME=$home KENO_HOME=$site bash -euo pipefail "$block" 2>&1); then
            fail "$name did not run as it stands:"
            sed 's/^/    /' "$block"
            echo "$output"
            continue
        fi
        entries=("$home"/.config/autostart/*.desktop)
        [[ -e ${entries[0]} ]] || { fail "$name left no autostart entry"; continue; }
        for entry in "${entries[@]}"; do
            messages=$(desktop-file-validate "$entry" 2>&1) || true
            [[ -z $messages ]] || fail "desktop-file-validate $entry: $messages"
            exec_line=$(sed -n 's/^Exec=//p' "$entry")
            program=$(sed 's/^\(env \([A-Z_]*=[^ ]* \)*\)\{0,1\}//' <<<"$exec_line")
            [[ -x $root$program ]] || fail "$entry starts $program, which the root does not hold"
            [[ $exec_line == "env KENO_HOME=$site "* ]] || fail "$name: $entry starts the station outside $site: $exec_line"
        done
    done
done
echo "${#blocks[@]} blocks parse, marked blocks ran $runs times"
exit $((failures > 0))
