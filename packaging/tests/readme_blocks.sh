#!/usr/bin/env bash
# Runs the README's blocks marked "packaging/tests/readme_blocks.sh runs this block as it stands", as
# they stand, each in a fresh home of its own (no ~/.config yet, as a new account has it), with the
# installed files of a temporary root standing for /usr: the station's and the master station's
# autostart entries. Each block must run to its end and leave autostart entries that
# desktop-file-validate passes and that start the root's Pulsewatch.
set -euo pipefail
root=$1
readme=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The marked blocks: the indented lines after each marker, up to the first line of text.
awk -v dir="$work" '
    /readme_blocks\.sh runs this block as it stands/ { n++; inside = 1; started = 0; next }
    inside && /^    / { print substr($0, 5) > (dir "/block" n ".sh"); started = 1; next }
    inside && (started || $0 != "") { inside = 0 }
' "$readme"
blocks=("$work"/block*.sh)
[[ -e ${blocks[0]} ]] || { echo "FAIL: the README marks no block"; exit 1; }

for block in "${blocks[@]}"; do
    name=$(basename "$block" .sh)
    home=$work/$name-home
    mkdir -p "$home"
    sed -i "s|/usr/share/keno/|$root/usr/share/keno/|g" "$block"
    if ! output=$(cd "$home" && HOME=$home bash -euo pipefail "$block" 2>&1); then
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
        program=$(sed -n 's/^Exec=\(env \([A-Z_]*=[^ ]* \)*\)\{0,1\}//p' "$entry")
        [[ -x $root$program ]] || fail "$entry starts $program, which the root does not hold"
    done
done
echo "${#blocks[@]} blocks ran"
exit $((failures > 0))
