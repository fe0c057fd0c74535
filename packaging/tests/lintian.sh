#!/usr/bin/env bash
# Runs lintian on the Debian package (made by make_deb.sh) and fails on any error or warning it
# reports: a tag the package answers for is listed in packaging/lintian-overrides, which the package
# installs and lintian reads, each override with its reason in a comment above it.
set -euo pipefail
debFolder=$1
overrides=$2
sanitize=${3:-none}
debs=("$debFolder"/keno_*.deb)
failures=0

# Every override says why.
previous=
while IFS= read -r line; do
    if [[ -n $line && $line != \#* && $previous != \#* ]]; then
        echo "FAIL: the override \"$line\" has no reason in a comment above it"
        failures=$((failures + 1))
    fi
    [[ -n $line ]] && previous=$line
done <"$overrides"

# A sanitizer build's programs are position-dependent and not fortified on purpose (see
# CMakeLists.txt): its package is for the tests, never a site's, and is let off those two tags.
suppress=()
if [[ $sanitize != none ]]; then
    suppress=(--suppress-tags hardening-no-pie,hardening-no-fortify-functions)
fi
# Errors and warnings only; info and pedantic hints are not a fault of the package.
if ! report=$(lintian --fail-on none --display-level '>=warning' "${suppress[@]}" "${debs[0]}" 2>&1); then
    echo "FAIL: lintian did not run:"
    echo "$report"
    exit 1
fi
faults=$(grep -E '^[EW]: ' <<<"$report" || true)
if [[ -n $faults ]]; then
    echo "FAIL: lintian reports:"
    echo "$faults"
    failures=$((failures + 1))
fi
exit $((failures > 0))
