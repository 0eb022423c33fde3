"""Runs sinkwin-ranking and a private PostgreSQL cluster for the ranking's tests and benchmarks."""
import hashlib
import http.client
import json
import os
import re
import subprocess
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.environ.get("SINKWIN_RANKING", "sinkwin-ranking")
PG_CLUSTER = os.path.join(HERE, "pg_cluster.sh")


def score_code(level, score, erased):
    """The score code of a result: the test's own reading of how the game seals one."""
    return hashlib.md5(f"7316617{level}{score}{erased}".encode()).hexdigest()[:8]


def real_result(level, erased, name):
    """A result a game at `level` produces: every erased dialog at the starting difficulty and
    the slowest speed, 200 points a difficulty step."""
    score = 200 * level * erased
    return {"level": level, "score": score, "erased": erased,
            "code": score_code(level, score, erased), "name": name}


class Server:
    """sinkwin-ranking on a free loopback port; its log lines are kept in `log`."""

    def __init__(self, database, *args, token=None, token_file=None):
        env = dict(os.environ)
        env.pop("SINKWIN_RANKING_TOKEN", None)
        if token:
            env["SINKWIN_RANKING_TOKEN"] = token
        command = [SERVER, "--listen", "127.0.0.1:0", "--database", database, *args]
        if token_file:
            command += ["--token-file", token_file]
        self.process = subprocess.Popen(command, stderr=subprocess.PIPE, env=env, text=True,
                                        encoding="utf-8", errors="replace")
        self.log = []
        line = self.process.stderr.readline()
        while line and "serving http://" not in line:
            self.log.append(line)
            line = self.process.stderr.readline()
        match = re.search(r"serving http://127\.0\.0\.1:(\d+)/", line)
        if not match:
            raise RuntimeError("the server did not start: " + "".join(self.log) + line)
        self.port = int(match.group(1))
        self._reader = threading.Thread(target=self._read_log, daemon=True)
        self._reader.start()

    def _read_log(self):
        for line in self.process.stderr:
            self.log.append(line)

    def connection(self, timeout=10):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)

    def request(self, method, path, body=None, headers=None, connection=None):
        """Returns (status, headers, body text)."""
        own = connection is None
        connection = connection or self.connection()
        if isinstance(body, (dict, list)):
            body = json.dumps(body)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            data = response.read().decode("utf-8", "replace")
            return response.status, dict(response.getheaders()), data
        finally:
            if own:
                connection.close()

    def submit(self, result, connection=None):
        """POST /api/results; returns (status, answer object)."""
        status, _, body = self.request("POST", "/api/results", result, connection=connection)
        return status, json.loads(body)

    def submit_form(self, fields):
        body = urllib.parse.urlencode(fields)
        return self.request("POST", "/submit", body,
                            {"Content-Type": "application/x-www-form-urlencoded"})

    def stop(self, sig=15, timeout=20):
        """Sends `sig` and returns the exit status."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
        status = self.process.wait(timeout=timeout)
        self._reader.join(timeout=5)
        self.process.stderr.close()
        return status


class PgCluster:
    """A private PostgreSQL cluster in `folder`, on a Unix socket there."""

    def __init__(self, folder, *options):
        self.folder = folder
        self.uri = subprocess.run([PG_CLUSTER, "start", folder, *options], check=True,
                                  capture_output=True, text=True).stdout.strip()
        self._databases = 0

    def new_database(self):
        self._databases += 1
        return subprocess.run([PG_CLUSTER, "createdb", self.folder, f"db{self._databases}"],
                              check=True, capture_output=True, text=True).stdout.strip()

    def stop(self):
        subprocess.run([PG_CLUSTER, "stop", self.folder], check=False)

    def restart(self):
        subprocess.run([PG_CLUSTER, "restart", self.folder], check=True)


def wait_until(predicate, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.02)
    return False
