#!/usr/bin/env bash
# Checks the installed service unit and autostart entry of a temporary root: systemd-analyze and
# desktop-file-validate find nothing to say about them (both report unknown keys and bad values as
# warnings only, so any message fails), the programs they start are the root's, and the service is
# hardened.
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

# Hardened as a network service should be: systemd's own measure of what the service may reach,
# from 0 (nothing) to 10, is 2 or below.
if ! report=$(systemd-analyze security --offline=true --threshold=20 "$work/kenohost.service" 2>&1); then
    echo "FAIL: systemd-analyze security kenohost.service rates it above 2:"
    grep -v '^✓' <<<"$report"
    failures=$((failures + 1))
fi
# The host writes its site folder, which everything else being read-only must leave writable.
site=$(sed -n 's/^Environment=KENO_HOME=//p' "$unit")
[[ -n $site ]] && grep -Eq "^ReadWritePaths=(.* )?$site( |$)" "$unit" ||
    { echo "FAIL: the site folder '$site' of $unit is not writable under its sandbox"; failures=$((failures + 1)); }

entry=$root/usr/share/keno/autostart/pulsewatch.desktop
if ! messages=$(desktop-file-validate "$entry" 2>&1) || [[ -n $messages ]]; then
    echo "FAIL: desktop-file-validate pulsewatch.desktop:"
    echo "$messages"
    failures=$((failures + 1))
fi
program=$(sed -n 's/^Exec=//p' "$entry")
[[ -x $root$program ]] || { echo "FAIL: the autostart entry starts $program, which the root does not hold"; failures=$((failures + 1)); }

exit $((failures > 0))
