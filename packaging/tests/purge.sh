#!/usr/bin/env bash
# The maintainer scripts of the Debian package (made by make_deb.sh) run as dpkg runs them on an
# install, an upgrade, a removal and a purge, in a temporary root (DPKG_ROOT, which the systemd
# helper honours) with the service enabled by hand as the site guide says: the purge removes the link
# "systemctl enable kenohost" made, and the helper's records and mask with it.
set -euo pipefail
debFolder=$1
work=$2
debs=("$debFolder"/keno_*.deb)
rm -rf "$work"
mkdir -p "$work/root" "$work/control" "$work/bin"
root=$work/root
dpkg-deb -x "${debs[0]}" "$root"
dpkg-deb -e "${debs[0]}" "$work/control"

# The account keno stands for one the install made: this machine's accounts are not the test's.
cat >"$work/bin/getent" <<'STUB'
#!/bin/sh
[ "$1 $2" = "passwd keno" ] && echo "keno:x:999:999::/var/lib/keno:/usr/sbin/nologin"
STUB
cat >"$work/bin/adduser" <<'STUB'
#!/bin/sh
echo "adduser was called although the account exists" >&2
exit 1
STUB
chmod +x "$work/bin/getent" "$work/bin/adduser"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
script() { # the maintainer script $1 with its arguments, as dpkg starts it
    local name=$1
    shift
    DPKG_ROOT=$root PATH=$work/bin:$PATH DPKG_MAINTSCRIPT_PACKAGE=keno DPKG_MAINTSCRIPT_NAME=$name \
        "$work/control/$name" "$@" || fail "$name $* ended with $?"
}
link=$root/etc/systemd/system/multi-user.target.wants/kenohost.service

# The log-ons the host kept: a first install has none to drop, an upgrade or a downgrade drops them.
sessions=$root/var/lib/keno/tls/people-sessions
mkdir -p "$(dirname "$sessions")"
echo "W 12 5 100 MAIN" >"$sessions"
script postinst configure
[[ -e $sessions ]] || fail "the first install removed $sessions"
[[ ! -e $link ]] || fail "the install enabled the service"
systemctl --root="$root" --quiet enable kenohost.service
[[ -L $link ]] || fail "systemctl enable made no link"

# An upgrade keeps the service enabled.
script postinst configure 1.0.0
[[ -L $link ]] || fail "the upgrade took the enabled service's link away"
[[ ! -e $sessions ]] || fail "the upgrade kept the log-ons another version's host checked: $sessions"

# dpkg removes the package's files between prerm and postrm.
script prerm remove
rm -f "$root/usr/lib/systemd/system/kenohost.service"
script postrm remove
script postrm purge

[[ ! -e $link && ! -L $link ]] || fail "the purge left $link"
left=$(find "$root/etc/systemd" "$root/var/lib/systemd" \( -name '*kenohost*' -o -type l \) 2>/dev/null || true)
[[ -z $left ]] || fail "the purge left: $left"
exit $((failures > 0))
