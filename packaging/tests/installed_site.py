#!/usr/bin/env python3
"""Runs the installed programs of a temporary root as a site would: kenosetup sets up a site with
the schema installed beside it (on SQLite, or on a fresh PostgreSQL database of the server
KENO_TEST_DSN names), and kenohost serves a call on that site's database."""

import configparser
import json
import os
import shutil
import signal
import socket
import ssl
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

ROOT = sys.argv[1]
PROGRAMS = os.path.join(ROOT, "usr", "lib", "keno")
BIN = os.path.join(ROOT, "usr", "bin")
# A table only the installed schema scripts create: a site that has it was set up from them, not
# from the source tree's.
PROBE = "installed_layout_probe"


def mark_installed_schemas():
    for engine in ("sqlite", "postgresql"):
        path = os.path.join(ROOT, "usr", "share", "keno", "database", engine, "schema.sql")
        with open(path, encoding="utf-8") as script:
            text = script.read()
        if PROBE not in text:
            with open(path, "a", encoding="utf-8") as script:
                script.write(f"\nCREATE TABLE {PROBE} (probe INTEGER);\n")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PostgreSQL:
    """A fresh, empty database on the test server, dropped again at the end."""

    def __init__(self, dsn_file):
        odbc = configparser.ConfigParser()
        odbc.read(dsn_file)
        self.values = {k.lower(): v for k, v in odbc["ODBC"].items()}
        self.name = f"keno_package_{os.getpid()}"
        self.psql("postgres", f"CREATE DATABASE {self.name}")

    def psql(self, database, sql):
        environment = dict(os.environ, PGPASSWORD=self.values.get("password", ""))
        return subprocess.run(
            ["psql", "-h", self.values["servername"], "-p", self.values["port"], "-U", self.values["username"],
             "-d", database, "-At", "-v", "ON_ERROR_STOP=1", "-c", sql],
            env=environment, check=True, capture_output=True, text=True).stdout.strip()

    def data_source(self, path):
        lines = ["[ODBC]"] + [f"{k}={v}" for k, v in self.values.items() if k != "database"]
        lines.append(f"Database={self.name}")
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")

    def query(self, sql):
        return self.psql(self.name, sql)

    def drop(self):
        self.psql("postgres", f"DROP DATABASE IF EXISTS {self.name} WITH (FORCE)")


class HostEnded(AssertionError):
    pass


def call_host(host, port, key, progid, method, args, deadline, home):
    """A call as the master station makes it: over TLS, the host verified against the site's authority,
    the station proving itself by the certificate the set-up issued it."""
    body = json.dumps({"progid": progid, "method": method, "args": args}).encode()
    request = urllib.request.Request(f"https://127.0.0.1:{port}/invoke", data=body,
                                     headers={"X-Keno-Key": key, "Content-Type": "application/json"})
    verified = ssl.create_default_context(cafile=os.path.join(home, "site-ca.pem"))
    verified.load_cert_chain(os.path.join(home, "station.pem"), os.path.join(home, "station.key"))
    while True:
        try:
            with urllib.request.urlopen(request, timeout=10, context=verified) as answer:
                return json.loads(answer.read())
        except (ConnectionError, urllib.error.URLError):
            if host.poll() is not None:
                raise HostEnded(f"kenohost ended ({host.returncode}): {host.stderr.read().decode()}")
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)


def end_site_processes(home):
    """Ends what the site's programs left running, the relay kenohost started for it above all:
    every process of this site folder, found by the KENO_HOME it was started with."""
    mark = f"KENO_HOME={home}".encode()
    running = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if mark in environ.read().split(b"\0"):
                    running.append(int(pid))
        except OSError:
            pass
    for signal_number in (signal.SIGTERM, signal.SIGKILL):
        for pid in running:
            try:
                os.kill(pid, signal_number)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 5
        while running and time.monotonic() < deadline:
            running = [pid for pid in running if os.path.exists(f"/proc/{pid}")
                       and not open(f"/proc/{pid}/stat").read().split(") ")[-1].startswith("Z")]
            time.sleep(0.1)


def main():
    mark_installed_schemas()
    work = tempfile.mkdtemp(prefix="keno-installed-")
    home = os.path.join(work, "site")
    environment = dict(os.environ, KENO_HOME=home, XDG_RUNTIME_DIR=os.path.join(work, "run"))
    environment.pop("KENO_DSN_DIR", None)
    os.mkdir(environment["XDG_RUNTIME_DIR"], 0o700)
    database = PostgreSQL(os.environ["KENO_TEST_DSN"]) if os.environ.get("KENO_TEST_DSN") else None
    host = None
    try:
        setup = [os.path.join(BIN, "kenosetup"), "--home", home]
        if database:
            database.data_source(os.path.join(work, "site.dsn"))
            setup += ["--dsn", os.path.join(work, "site.dsn")]
        done = subprocess.run(setup, env=environment, capture_output=True, text=True)
        assert done.returncode == 0, f"kenosetup failed: {done.stdout}{done.stderr}"

        # The site was made from the installed schema and names the installed station programs.
        desktop = "SELECT Value FROM Keno_Desktop_Config WHERE Name = 'DrawhallExe'"
        probe = f"SELECT count(*) FROM {PROBE}"
        if database:
            drawhall, probed = database.query(desktop), database.query(probe)
        else:
            with sqlite3.connect(os.path.join(home, "keno.db")) as site:
                drawhall = site.execute(desktop).fetchone()[0]
                probed = site.execute(probe).fetchone()[0]
        assert str(probed) == "0", probed
        assert drawhall == os.path.join(PROGRAMS, "drawhall"), drawhall
        # The end of day runs the installed converter: the site holds no copy that upgrades would miss.
        assert not os.listdir(os.path.join(home, "bat")), os.listdir(os.path.join(home, "bat"))

        # kenohost on a free port answers a call that reads the site's database. A port free a moment
        # ago can be taken before the host binds it (a closed connection of this machine may still
        # hold it), and the host then ends saying so: it is started again on another.
        settings = configparser.ConfigParser(interpolation=None)
        settings.optionxform = str
        ini = os.path.join(home, "BallBoard.ini")
        settings.read(ini)
        key = settings["Components"]["SiteKey"]
        for attempt in range(5):
            port = free_port()
            settings["Components"]["Port"] = str(port)
            with open(ini, "w", encoding="utf-8") as f:
                settings.write(f, space_around_delimiters=False)
            host = subprocess.Popen([os.path.join(BIN, "kenohost")], env=environment, cwd=home,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            try:
                answer = call_host(host, port, key, "prjDrumlink.clsDrumlink", "PopulateGameConfig", ["MAIN"],
                                   time.monotonic() + 30, home)
                break
            except HostEnded as ended:
                host = None
                if "cannot listen" not in str(ended) or attempt == 4:
                    raise
        assert "result" in answer, answer
        rows = answer["result"]["rows"]
        columns = [c.lower() for c in answer["result"]["columns"]]
        assert len(rows) == 1 and rows[0][columns.index("gamelocation")] == "MAIN", answer
        host.send_signal(signal.SIGTERM)
        assert host.wait(timeout=10) == 0, host.stderr.read()
        host = None
    finally:
        if host:
            host.kill()
            host.wait()
        end_site_processes(home)
        if database:
            database.drop()
        shutil.rmtree(work, ignore_errors=True)
    print("installed kenosetup set up a site" + (" on PostgreSQL" if database else "") +
          "; installed kenohost served it")


if __name__ == "__main__":
    main()
