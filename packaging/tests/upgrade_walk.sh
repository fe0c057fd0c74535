#!/usr/bin/env bash
# The upgrade of an embedded site as the site guide's "Upgrading a site" walks it, with the real
# packages, on a Debian 12 machine of its own (a throwaway VM or container: it installs and purges
# the package and makes an account). Run by hand, as root; CI does not run it (building the earlier
# release takes far longer than CI has):
#
#   packaging/tests/upgrade_walk.sh OLD.deb NEW.deb
#
# OLD.deb is the previous release's package (built from its tree with scripts/package), NEW.deb
# today's. It installs OLD.deb, sets up an embedded site of location HALL1 as that release's
# kenosetup does, starts its host by hand and waits while you sell at the station (drawhall on a
# display, as the site's user: the script prints the command); then it upgrades by the guide's steps,
# mends what kenosetup check names, and waits while you sell again. It checks what must hold: the
# versions agree, check exits 3 before the mend and 0 after, the day's file grew without its head
# changing, the sales of both versions are in the database, and the purge leaves no package file.
set -euo pipefail
[[ $# -eq 2 && -f $1 && -f $2 ]] || { echo "usage: $0 OLD.deb NEW.deb" >&2; exit 2; }
[[ $(id -u) -eq 0 ]] || { echo "$0: run as root, on a machine of its own" >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
user=kenowalk
home=/home/$user/keno
fail() { echo "upgrade walk: $*" >&2; exit 1; }
as_user() { runuser -u "$user" -- env KENO_HOME="$home" "$@"; }
host_pid=
start_host() {
    as_user kenohost >"/home/$user/kenohost.log" 2>&1 &
    host_pid=$!
    for _ in $(seq 50); do
        (exec 3<>/dev/tcp/127.0.0.1/7470) 2>/dev/null && return 0
        sleep 0.2
    done
    fail "kenohost did not serve; its log: /home/$user/kenohost.log"
}
stop_host() { kill "$host_pid"; wait "$host_pid" || true; }
sales() { sqlite3 "$home/keno.db" "SELECT count(*) FROM keno_parent"; }
sell_by_hand() {
    echo "Sell at least one ticket at the station now, as $user on a display:"
    echo "    runuser -u $user -- env KENO_HOME=$home drawhall"
    read -r -p "then end drawhall and press Enter. " _
}

# The previous release, a site set up by it, and a sale.
id "$user" >/dev/null 2>&1 || adduser --disabled-password --gecos "" "$user" >/dev/null
SECONDS=0
apt-get install -y "$old" >/dev/null
echo "installed $(dpkg-query -W -f '${Version}' keno) in $SECONDS s"
as_user kenosetup --home "$home" --location HALL1 | grep -E "log id|password"
start_host
sell_by_hand
before=$(sales)
[[ $before -gt 0 ]] || fail "no sale under $(dpkg-query -W -f '${Version}' keno)"
dayfile=$(ls "$home"/translog/*.txt | head -1)
head_before=$(md5sum <"$dayfile")
head_bytes=$(stat -c %s "$dayfile")

# The guide's steps: the host stopped, the package installed, the host started, check and its mends.
stop_host
SECONDS=0
apt-get install -y "$new" >/dev/null
echo "upgraded to $(dpkg-query -W -f '${Version}' keno) in $SECONDS s"
installed=$(dpkg-query -W -f '${Version}' keno)
for program in kenohost kenosetup drawhall; do
    [[ $($program --version) == *" $installed" ]] || fail "$program --version is not $installed: $($program --version)"
done
start_host
set +e
said=$(as_user kenosetup check --home "$home")
status=$?
set -e
echo "$said"
[[ $status -eq 3 ]] || fail "check on the upgraded site exited $status, not 3"
station=$(grep -o -m1 'station-certificate --home [^ ]* --station [0-9][0-9]*' <<<"$said" | grep -o '[0-9][0-9]*$') ||
    fail "check named no station without its certificate"
# The host's certificate first: it makes the site's authority where the earlier version left none,
# which the station's certificate is issued from.
as_user kenosetup renew-certificate --home "$home"
as_user kenosetup station-certificate --home "$home" --station "$station"
as_user install -m 0600 -t "$home" "$home/stations/$station/station.pem" "$home/stations/$station/station.key"
stop_host
start_host
as_user kenosetup check --home "$home" || fail "check still finds the site lacking after the guide's mends"
sell_by_hand
[[ $(sales) -gt $before ]] || fail "no sale after the upgrade"
[[ $(head -c "$head_bytes" "$dayfile" | md5sum) == "$head_before" ]] || fail "$dayfile changed at its head"
[[ $(ls "$home"/translog/*.txt | wc -l) -eq 1 ]] || fail "a second day's file: $(ls "$home"/translog)"
stop_host

apt-get purge -y keno >/dev/null
[[ ! -e /usr/lib/keno ]] || fail "the purge left /usr/lib/keno"
echo "upgrade walk: the site sold before and after the upgrade from $(basename "$old") to $installed"
