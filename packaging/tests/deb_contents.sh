#!/usr/bin/env bash
# Checks what the Debian package (made by make_deb.sh) holds: every program, with links in /usr/bin
# to those an operator starts and a manual page for each; the service unit; the station's autostart
# entry; every schema script; the README, the copyright file and the changelog as Debian policy wants
# them; the lintian overrides; maintainer scripts that the shell can read; and dependencies that
# bring every library the programs load.
set -euo pipefail
debFolder=$1
work=$2
source=$3
sanitize=${4:-none}   # a sanitizer build also loads its run-time libraries
rm -rf "$work"
mkdir -p "$work"
debs=("$debFolder"/keno_*.deb)
deb=${debs[0]}
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Each entry as "path" or "path -> target", with its type letter first.
dpkg-deb -c "$deb" | awk '{ $1 = substr($1, 1, 1) " " substr($1, 4, 1); $2 = $3 = $4 = $5 = ""; print }' |
    sed 's/  */ /g' >"$work/listing"
has() { grep -qxF -- "$1" "$work/listing" || fail "the package lacks $1"; }

for program in drawhall kenohost kenosetup Pulsewatch BALL_BOARD Tapedeck Vaultkeeper; do
    has "- x ./usr/lib/keno/$program"
    has "l x ./usr/bin/$program -> ../lib/keno/$program"
    case $program in kenohost | kenosetup) section=8 ;; *) section=1 ;; esac
    has "- - ./usr/share/man/man$section/$program.$section.gz"
done
has "- - ./usr/share/lintian/overrides/keno"
for program in Spokewire ConvertToPDF.bat; do
    has "- x ./usr/lib/keno/$program"
done
has "- - ./usr/lib/systemd/system/kenohost.service"
has "- - ./usr/share/keno/autostart/pulsewatch.desktop"
has "- - ./usr/share/doc/keno/README.md"
for page in "$source"/docs/*.md; do
    has "- - ./usr/share/doc/keno/docs/$(basename "$page")"
done
has "- - ./usr/share/doc/keno/copyright"
has "- - ./usr/share/doc/keno/changelog.gz"
for script in "$source"/database/*/*.sql; do
    has "- - ./usr/share/keno/database/$(basename "$(dirname "$script")")/$(basename "$script")"
done

mkdir "$work/control" "$work/files"
dpkg-deb -e "$deb" "$work/control"
for script in postinst prerm postrm; do
    [[ -x $work/control/$script ]] || fail "the package has no executable $script"
    sh -n "$work/control/$script" || fail "$script does not parse"
done

# Every library a program loads comes from a package the Debian package depends on.
IFS=',' read -ra depends <<<"$(dpkg-deb -f "$deb" Depends | tr -d ' ')"
dpkg-deb -x "$deb" "$work/files"

# The documentation every user may read; the copyright file in the machine-readable format, the
# changelog compressed with gzip -9n and naming the package's own version first.
doc=$work/files/usr/share/doc/keno
for file in README.md copyright changelog.gz; do
    [[ ! -e $doc/$file || $(stat -c %a "$doc/$file") == 644 ]] || fail "$file is not 0644"
done
if [[ -f $doc/copyright ]]; then
    [[ $(head -1 "$doc/copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
        fail "the copyright file is not in the machine-readable format"
    grep -q '^Files: \*$' "$doc/copyright" || fail "the copyright file does not cover every file"
fi
if [[ -f $doc/changelog.gz ]]; then
    gzip -dc "$doc/changelog.gz" >"$work/changelog"
    gzip -9n -c "$work/changelog" | cmp -s - "$doc/changelog.gz" || fail "changelog.gz is not made by gzip -9n"
    for fields in "Source Package" "Version Version"; do
        read -r ofChangelog ofPackage <<<"$fields"
        latest=$(dpkg-parsechangelog -l "$work/changelog" -S "$ofChangelog")
        packaged=$(dpkg-deb -f "$deb" "$ofPackage")
        [[ $latest == "$packaged" ]] || fail "the changelog's latest $ofChangelog is $latest, the package's $packaged"
    done
fi

# Not a pipe into grep -q: under pipefail the writer's SIGPIPE, when grep has stopped reading at its
# match, would fail the check now and then.
dependsOn() {
    local depend
    for depend in "${depends[@]}"; do
        [[ $depend == "$1" ]] && return 0
    done
    return 1
}
declare -A owners   # library file -> its Debian package, each asked of dpkg once
ownerOf() {         # sets package; no subshell, so that the answers are kept
    if [[ -z ${owners[$1]+set} ]]; then
        local path found=
        for path in "$(realpath "$1")" "$1" "${1#/usr}"; do
            found=$(dpkg -S "$path" 2>/dev/null | sed -n '1s/[:,].*//p' || true)
            [[ -n $found ]] && break
        done
        owners[$1]=$found
    fi
    package=${owners[$1]}
}
# A sanitizer build is for tests, never packaged: its programs also load the sanitizers' run-time
# libraries, which the package does not depend on. Every other library they load is checked.
for program in "$work"/files/usr/lib/keno/*; do
    ldd "$program" >"$work/ldd"
    while read -r library; do
        [[ $sanitize != none && $library =~ ^lib(asan|ubsan|tsan)\.so ]] && continue
        location=$(awk -v l="$library" '$1 == l { print $3 }' "$work/ldd")
        [[ -n $location ]] || { fail "$(basename "$program") loads $library, which is not found"; continue; }
        ownerOf "$location"
        [[ -n $package ]] || { fail "no Debian package holds $location"; continue; }
        dependsOn "$package" ||
            fail "$(basename "$program") loads $library of $package, which the package does not depend on"
    done < <(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }')
done

if ((failures)); then
    echo "$failures failures; the package holds:"
    cat "$work/listing"
    exit 1
fi
echo "$(wc -l <"$work/listing") entries, depends on: ${depends[*]}"
