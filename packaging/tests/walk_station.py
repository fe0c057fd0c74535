#!/usr/bin/env python3
"""A writer station's calls for the upgrade walk (upgrade_walk.sh), made as the station's program
makes them: over TLS to the site's kenohost, the host verified against the site's authority, the
station showing its certificate where its folder holds one, the ticket's arrays enciphered under
the location as the writer form enciphers them. No screen is needed, so the walk runs unattended.

    walk_station.py FOLDER open-game LOCATION
    walk_station.py FOLDER log-on LOCATION STATION LOGID PASSWORD
    walk_station.py FOLDER old-log-on LOCATION STATION LOGID
    walk_station.py FOLDER sell LOCATION STATION LOGID [CALL]

FOLDER is the station's folder (on an embedded site, the site's): BallBoard.ini, site-ca.pem and,
once it has them, station.pem and station.key. open-game stands in for the master station's draw
on an embedded site: it makes the location's next game the open one in the site's database, where
no game is open. log-on logs the writer on at the station through the host (the version that checks
log-ons at the server); old-log-on records the log-on in the database as 1.0.0's station did
itself. sell sells a one-game, three-spot ticket of $2 and prints the ticket server's answer
deciphered; CALL (32 hexadecimal digits) gives the call that identity, as a station sends a call
again. A refusal prints its error number and text on stderr and exits 1."""

import configparser
import json
import os
import sqlite3
import ssl
import sys
import urllib.request

# The cipher's alphabet, in this order, as every program of the site holds it.
ALPHABET = ("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ" "abcdefghijklmnopqrstuvwxyz"
            ";|?+!~.,:/-_$()#%&*=@<>[]{}^`")


def crypt_string(text, key):
    kept = "".join(c for c in text if c in ALPHABET)
    n = len(kept)
    out = []
    for i in range(1, n + 1):
        p = ALPHABET.index(kept[i - 1]) + 1
        at = ALPHABET.find(key[(i + n) % len(key)])
        q = 0 if at < 0 else at + 1
        r = (p + q) % len(ALPHABET)
        out.append(ALPHABET[(len(ALPHABET) - r) % len(ALPHABET)])
    return "".join(out)


def encrypt(text, key):
    return crypt_string(text.replace(" ", "~~"), key)


def decrypt(text, key):
    return crypt_string(text, key).replace("~~", " ")


def settings(folder):
    ini = configparser.ConfigParser(interpolation=None, strict=False)
    ini.optionxform = str
    ini.read(os.path.join(folder, "BallBoard.ini"))
    return ini


def call(folder, progid, method, args, call_id=None):
    ini = settings(folder)
    port = ini["Components"].get("Port", "7470")
    document = {"progid": progid, "method": method, "args": args}
    if call_id:
        document["call"] = call_id
    request = urllib.request.Request(
        f"https://127.0.0.1:{port}/invoke", data=json.dumps(document).encode(),
        headers={"X-Keno-Key": ini["Components"]["SiteKey"], "Content-Type": "application/json"})
    verified = ssl.create_default_context(cafile=os.path.join(folder, "site-ca.pem"))
    certificate = os.path.join(folder, "station.pem")
    if os.path.exists(certificate):
        verified.load_cert_chain(certificate, os.path.join(folder, "station.key"))
    with urllib.request.urlopen(request, timeout=30, context=verified) as answer:
        answered = json.loads(answer.read())
    if "error" in answered:
        error = answered["error"]
        print(f"{error.get('number')} {error.get('description')}", file=sys.stderr)
        sys.exit(1)
    return answered["result"]


def database(folder):
    return sqlite3.connect(os.path.join(folder, "keno.db"))


def open_game(folder, location):
    with database(folder) as site:
        if site.execute("SELECT count(*) FROM keno_ball_draw WHERE GameLocation = ? AND GameStatus = 'O'",
                        (location,)).fetchone()[0]:
            return
        latest = site.execute("SELECT max(absGameNumber) FROM keno_ball_draw WHERE GameLocation = ?",
                              (location,)).fetchone()[0] or 0
        site.execute("INSERT INTO keno_ball_draw (GameNumber, absGameNumber, GameLocation, GameStatus) "
                     "VALUES (?, ?, ?, 'O')", ((latest + 1) % 1000, latest + 1, location))


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    folder, command, location = sys.argv[1], sys.argv[2], sys.argv[3]
    rest = sys.argv[4:]
    if command == "open-game":
        open_game(folder, location)
    elif command == "log-on" and len(rest) == 3:
        station, log_id, password = rest
        answer = call(folder, "Keno.StationLogOn", "LogOn", [log_id, password, location, 0, station])
        print(json.dumps(answer))
    elif command == "old-log-on" and len(rest) == 2:
        station, log_id = rest
        with database(folder) as site:
            site.execute("UPDATE keno_writer SET TerminalNum = ? WHERE LogId = ?", (int(station), int(log_id)))
    elif command == "sell" and len(rest) in (2, 3):
        station, log_id = rest[:2]
        args = [1, encrypt("0;0;SK;?0;0;SK;?1;2.00;SK;?", location), 3, encrypt("3;5;12;33;?", location), 10,
                encrypt("3|5|12|33|?", location), 0, station, "N", location, log_id, 999, "S"]
        answer = call(folder, "Quillmark.clsTicketCreate", "write_ticket", args, rest[2] if len(rest) == 3 else None)
        sold = decrypt(answer, location)
        print(sold)
        if len(sold) <= 3:  # a negative code: the sale's refusal
            sys.exit(1)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
