#!/usr/bin/env bash
# The upgrade of an embedded site as the site guide's "Upgrading a site" walks it, with the real
# packages, on a Debian 12 machine of its own (a throwaway VM or container: it installs and purges
# the package and makes an account). Run as root; CI does not run it (it needs the earlier
# release's package, built from its own tree):
#
#   packaging/tests/upgrade_walk.sh OLD.deb NEW.deb
#
# OLD.deb is the previous release's package (built from its tree with scripts/package), NEW.deb
# today's. It installs OLD.deb, sets up an embedded site of location HALL1 as that release's
# kenosetup does, starts its host by hand (as a site without systemd runs it) and sells at the
# master station through walk_station.py, which makes the writer station's calls as its program
# does; then it upgrades by the guide's steps, mends what kenosetup check names, and sells again.
# It checks what must hold: each install's time, the versions agree, a refusal names the site's own
# folder, check exits 3 before the mends and 0 after, a sale of the earlier version sent again is
# answered with its kept answer (and, before the writer logs on again, refused saying it was done),
# the day's file grew without its head changing, the sales of both versions are in the database,
# and the purge leaves no package file.
set -euo pipefail
[[ $# -eq 2 && -f $1 && -f $2 ]] || { echo "usage: $0 OLD.deb NEW.deb" >&2; exit 2; }
[[ $(id -u) -eq 0 ]] || { echo "$0: run as root, on a machine of its own" >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
user=kenowalk
home=/home/$user/keno
location=HALL1
fail() { echo "upgrade walk: $*" >&2; exit 1; }
as_user() { runuser -u "$user" -- env KENO_HOME="$home" XDG_RUNTIME_DIR="/home/$user/run" "$@"; }
station_call() { as_user python3 "$here/walk_station.py" "$home" "$@"; }
host_pid=
serving() { (exec 3<>/dev/tcp/127.0.0.1/7470) 2>/dev/null; }
# The host as a site without systemd runs it, by hand as the site's user. Its own process is ended
# (runuser, its parent here, does not pass the signal on), and the port must be free before the
# next start, so that no host left running answers for the new one.
start_host() {
    ! serving || fail "something already serves 127.0.0.1:7470"
    runuser -u "$user" -- env KENO_HOME="$home" XDG_RUNTIME_DIR="/home/$user/run" kenohost \
        >>"/home/$user/kenohost.log" 2>&1 &
    local runner=$!
    for _ in $(seq 150); do
        host_pid=$(pgrep -P "$runner" -x kenohost || true)
        [[ -n $host_pid ]] && serving && return 0
        kill -0 "$runner" 2>/dev/null || break
        sleep 0.2
    done
    fail "kenohost did not serve; its log: /home/$user/kenohost.log"
}
stop_host() {
    kill "$host_pid"
    for _ in $(seq 150); do
        if ! kill -0 "$host_pid" 2>/dev/null && ! serving; then
            return 0
        fi
        sleep 0.2
    done
    fail "kenohost (process $host_pid) did not end"
}
sales() { as_user sqlite3 "$home/keno.db" "SELECT count(*) FROM keno_parent"; }
timed_install() {
    local started=$EPOCHREALTIME
    apt-get install -y "$@" >"/home/$user/apt.log" 2>&1 || { cat "/home/$user/apt.log" >&2; fail "apt-get install $* failed"; }
    awk -v version="$(dpkg-query -W -f '${Version}' keno)" -v from="$started" -v to="$EPOCHREALTIME" \
        'BEGIN { printf "%s in %.1f s\n", version, to - from }'
}

# The previous release, a site set up by it, and its sales.
dpkg-query -W keno >/dev/null 2>&1 && apt-get purge -y keno >/dev/null 2>&1
rm -rf "$home"
id "$user" >/dev/null 2>&1 || adduser --disabled-password --gecos "" "$user" >/dev/null
install -d -o "$user" -m 0700 "/home/$user/run"
echo "installed $(timed_install "$old")"
made=$(as_user kenosetup --home "$home" --location "$location")
admin=$(grep -o 'log id [0-9]*' <<<"$made" | head -1 | grep -o '[0-9]*$')
password=$(grep -o 'password [0-9]*' <<<"$made" | head -1 | grep -o '[0-9]*$')
[[ -n $admin && -n $password ]] || fail "kenosetup printed no administrator: $made"
master=$(as_user sqlite3 "$home/keno.db" "SELECT TerminalNum FROM keno_terminal_config WHERE GameLocation = '$location'")
start_host
station_call open-game "$location"
station_call old-log-on "$location" "$master" "$admin"
resent=0123456789abcdef0123456789abcdef
first=$(station_call sell "$location" "$master" "$admin" "$resent") || fail "no sale under 1.0.0: $first"
station_call sell "$location" "$master" "$admin" >/dev/null || fail "no second sale under the earlier version"
before=$(sales)
dayfile=$(ls "$home"/translog/*.txt | head -1)
head_before=$(md5sum <"$dayfile")
head_bytes=$(stat -c %s "$dayfile")
echo "sold $before tickets under $(dpkg-query -W -f '${Version}' keno) into $(basename "$dayfile")"

# The guide's steps: the host stopped, the package installed, the host started, check and its mends.
stop_host
echo "upgraded to $(timed_install "$new")"
installed=$(dpkg-query -W -f '${Version}' keno)
for program in kenohost kenosetup drawhall; do
    [[ $($program --version) == *" $installed"* ]] || fail "$program --version is not $installed: $($program --version)"
done
start_host
# A station without its certificate is refused, and told the command in this site's folder.
if refused=$(station_call sell "$location" "$master" "$admin" 2>&1); then
    fail "a station without its certificate sold: $refused"
fi
[[ $refused == *"without a station's certificate"*"--home $home "* ]] || fail "the refusal names no mend in $home: $refused"
set +e
said=$(as_user kenosetup check --home "$home")
status=$?
set -e
echo "$said"
[[ $status -eq 3 ]] || fail "check on the upgraded site exited $status, not 3"
grep -q "station-certificate --home $home --station $master" <<<"$said" ||
    fail "check named no certificate for station $master"
# The host's certificate first: it makes the site's authority where the earlier version left none,
# which the station's certificate is issued from.
as_user kenosetup renew-certificate --home "$home" >/dev/null
as_user kenosetup station-certificate --home "$home" --station "$master" >/dev/null
as_user install -m 0600 -t "$home" "$home/stations/$master/station.pem" "$home/stations/$master/station.key"
stop_host
start_host
# The earlier version's sale sent again: before the writer logs on again it is refused, saying it
# was done; after, it is answered with its kept answer and nothing is sold twice.
if refused=$(station_call sell "$location" "$master" "$admin" "$resent" 2>&1); then
    fail "a resend before the log-on was answered: $refused"
fi
[[ $refused == "70 Permission denied"*"The call itself was done"* ]] || fail "the resend's refusal does not say it was done: $refused"
station_call log-on "$location" "$master" "$admin" "$password" >/dev/null
again=$(station_call sell "$location" "$master" "$admin" "$resent") || fail "the resend failed: $again"
[[ $again == "$first" ]] || fail "the resend was answered $again, not its kept answer $first"
[[ $(sales) -eq $before ]] || fail "the resend sold again"
as_user kenosetup check --home "$home" || fail "check still finds the site lacking after the guide's mends"
station_call sell "$location" "$master" "$admin" >/dev/null || fail "no sale after the upgrade"
[[ $(sales) -gt $before ]] || fail "no sale after the upgrade"
[[ $(head -c "$head_bytes" "$dayfile" | md5sum) == "$head_before" ]] || fail "$dayfile changed at its head"
[[ $(ls "$home"/translog/*.txt | wc -l) -eq 1 ]] || fail "a second day's file: $(ls "$home"/translog)"
echo "sold $(sales) tickets in all, into $(basename "$dayfile")"
stop_host

apt-get purge -y keno >/dev/null 2>&1
[[ ! -e /usr/lib/keno ]] || fail "the purge left /usr/lib/keno"
echo "upgrade walk: the site sold before and after the upgrade from $(basename "$old") to $installed"
