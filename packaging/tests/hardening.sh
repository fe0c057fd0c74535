#!/usr/bin/env bash
# Every ELF file of the Debian package (made by make_deb.sh) is built with Debian's hardening, as
# hardening-check finds it: position-independent, stack protector, fortified functions, read-only
# relocations bound at start. Not its control-flow integrity: that needs every object of a program
# marked for it, and Debian 12's C start-up files are not (nor is any program of Debian 12 itself), so
# the programs' own code is compiled with -fcf-protection but cannot show the mark.
set -euo pipefail
debFolder=$1
work=$2
sanitize=${3:-none}
debs=("$debFolder"/keno_*.deb)
rm -rf "$work"
mkdir -p "$work"
dpkg-deb -x "${debs[0]}" "$work"

# A sanitizer build leaves out what conflicts with the sanitizers (see CMakeLists.txt).
options=(--nocfprotection)
if [[ $sanitize != none ]]; then
    options+=(--nopie --nofortify)
fi
elves=()
while IFS= read -r -d '' file; do
    [[ $(head -c 4 "$file" | od -An -c | tr -d ' ') == 177ELF ]] && elves+=("$file")
done < <(find "$work" -type f -print0)
if ((${#elves[@]} == 0)); then
    echo "FAIL: the package holds no program"
    exit 1
fi
if ! hardening-check --quiet "${options[@]}" "${elves[@]}"; then
    echo "FAIL: these programs lack a protection (above)"
    exit 1
fi
echo "${#elves[@]} programs hardened"
