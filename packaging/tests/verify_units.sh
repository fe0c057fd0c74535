#!/usr/bin/env bash
# Checks the installed service unit and autostart entry of a temporary root: systemd-analyze and
# desktop-file-validate find nothing to say about them (both report unknown keys and bad values as
# warnings only, so any message fails), and the programs they start are the root's.
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The unit names its program at its installed place, /usr/lib/keno: checked here at the same place
# below the temporary root. (systemd-analyze --root would want a whole system in the root.)
unit=$root/usr/lib/systemd/system/kenohost.service
grep -q '^ExecStart=/usr/lib/keno/kenohost$' "$unit" || { echo "FAIL: ExecStart of $unit"; failures=$((failures + 1)); }
sed "s|^ExecStart=/usr/|ExecStart=$root/usr/|" "$unit" >"$work/kenohost.service"
if ! messages=$(systemd-analyze verify --man=no "$work/kenohost.service" 2>&1) || [[ -n $messages ]]; then
    echo "FAIL: systemd-analyze verify kenohost.service:"
    echo "$messages"
    failures=$((failures + 1))
fi

entry=$root/usr/share/keno/autostart/pulsewatch.desktop
if ! messages=$(desktop-file-validate "$entry" 2>&1) || [[ -n $messages ]]; then
    echo "FAIL: desktop-file-validate pulsewatch.desktop:"
    echo "$messages"
    failures=$((failures + 1))
fi
program=$(sed -n 's/^Exec=//p' "$entry")
[[ -x $root$program ]] || { echo "FAIL: the autostart entry starts $program, which the root does not hold"; failures=$((failures + 1)); }

exit $((failures > 0))
