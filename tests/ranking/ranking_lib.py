"""Runs sinkwin-ranking and a private PostgreSQL cluster for the ranking's tests and benchmarks."""
import base64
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
MAKE_REPLAYS = os.environ.get("SINKWIN_MAKE_REPLAYS", "ranking_make_replays")
PG_CLUSTER = os.path.join(HERE, "pg_cluster.sh")
# PostgreSQL's programs (psql, pgbench), Debian's unless told otherwise.
PG_BIN = os.environ.get("PG_BIN", "/usr/lib/postgresql/15/bin")


def score_code(level, score, erased):
    """The score code of a result: the test's own reading of how the game seals one."""
    return hashlib.md5(f"7316617{level}{score}{erased}".encode()).hexdigest()[:8]


def real_result(level, erased, name):
    """A result a game at `level` produces: every erased dialog at the starting difficulty and
    the slowest speed, 200 points a difficulty step."""
    score = 200 * level * erased
    return {"level": level, "score": score, "erased": erased,
            "code": score_code(level, score, erased), "name": name}


def make_replay(path, *options):
    """Plays a game with the model (ranking_make_replays: --level, --seed, --ticket, --ticks,
    --tick, --lose, --text) and writes its replay to `path`. Returns the result it plays to,
    with the replay's bytes: {"level", "score", "erased", "code", "elapsed_ms", "file"}."""
    run = subprocess.run([MAKE_REPLAYS, path, *map(str, options)], capture_output=True,
                         text=True, timeout=60)
    if run.returncode != 0:
        raise RuntimeError(f"ranking_make_replays failed: {run.stderr.strip()}")
    result = json.loads(run.stdout)
    with open(path, "rb") as f:
        result["file"] = f.read()
    return result


def hand_in(played, name, **changes):
    """The JSON a client hands in for a game `make_replay` played: the result, the name and
    the replay in base64; `changes` replace fields (replay=None leaves the replay out)."""
    body = {"level": played["level"], "score": played["score"], "erased": played["erased"],
            "code": played["code"], "name": name,
            "replay": base64.b64encode(played["file"]).decode()}
    body.update(changes)
    return {k: v for k, v in body.items() if v is not None}


class NotReady(RuntimeError):
    """A program the tests started did not become ready; the message is one line."""


def log_tail(log, count=5):
    """The last `count` lines of a log (a file's path, or a list of lines) on one line."""
    if isinstance(log, str):
        name = os.path.basename(log)
        try:
            with open(log, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
        except OSError:
            lines = []
    else:
        name, lines = "its log", [line.rstrip("\n") for line in list(log)]
    if not lines:
        return f"{name} is empty"
    return f"{name} ends: " + " ".join(f'"{line}"' for line in lines[-count:])


def wait_ready(name, log, timeout, probe, process=None):
    """Calls `probe` every 0.1 s until it returns true: a probe that only the ready program
    passes. Raises NotReady, naming the program, what happened and the tail of its `log`,
    after `timeout` seconds or as soon as `process` (a Popen) has ended."""
    deadline = time.monotonic() + timeout
    while True:
        if probe():
            return
        if process is not None and process.poll() is not None:
            what = f"ended with status {process.returncode} before it was ready"
            break
        if time.monotonic() >= deadline:
            what = f"is not ready after {timeout} s"
            break
        time.sleep(0.1)
    raise NotReady(f"{name} {what}; {log_tail(log)}")


def http_answers(port):
    """True when an HTTP server answers on the loopback port, whatever it answers."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
    try:
        connection.request("GET", "/healthz")
        connection.getresponse().read()
        return True
    except (OSError, http.client.HTTPException):
        return False
    finally:
        connection.close()


SERVING = re.compile(r"serving http://127\.0\.0\.1:(\d+)/")
READY_SECONDS = 30


class Server:
    """sinkwin-ranking on a free loopback port; its log lines are kept in `log`. Ready once it
    has said where it listens and answers there."""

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
        self.port = None
        self._reader = threading.Thread(target=self._read_log, daemon=True)
        self._reader.start()
        try:
            wait_ready("sinkwin-ranking", self.log, READY_SECONDS,
                       lambda: self.port is not None and http_answers(self.port), self.process)
        except NotReady:
            self.stop(9)
            raise

    def _read_log(self):
        for line in self.process.stderr:
            if self.port is None:
                match = SERVING.search(line)
                if match:
                    self.port = int(match.group(1))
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

    def submit_form(self, fields, replay=None, filename="game.swr"):
        """POST /submit as the page's form sends it (multipart/form-data, the replay file as
        its file field, empty when there is none); returns (status, headers, page)."""
        boundary = "----SinkwinTestBoundary7MA4YWxkTrZu0gW"
        body = b""
        for key, value in fields.items():
            body += (f"--{boundary}\r\nContent-Disposition: form-data; name=\"{key}\"\r\n\r\n"
                     f"{value}\r\n").encode()
        body += (f"--{boundary}\r\nContent-Disposition: form-data; name=\"replay\"; "
                 f"filename=\"{filename if replay else ''}\"\r\n"
                 "Content-Type: application/octet-stream\r\n\r\n").encode()
        body += (replay or b"") + f"\r\n--{boundary}--\r\n".encode()
        return self.request("POST", "/submit", body,
                            {"Content-Type": f"multipart/form-data; boundary={boundary}"})

    def take_ticket(self):
        """POST /api/games; returns the ticket object."""
        status, _, body = self.request("POST", "/api/games")
        assert status == 201, (status, body)
        return json.loads(body)

    def stop(self, sig=15, timeout=20):
        """Sends `sig` and returns the exit status."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
        status = self.process.wait(timeout=timeout)
        self._reader.join(timeout=5)
        self.process.stderr.close()
        return status


class PgCluster:
    """A private PostgreSQL cluster in `folder`, on a Unix socket there. Starting waits until
    it accepts connections (pg_cluster.sh); a failure raises NotReady with its one line."""

    def __init__(self, folder, *options):
        self.folder = folder
        self.uri = self._run("start", *options)
        self._databases = 0

    def _run(self, command, *args):
        run = subprocess.run([PG_CLUSTER, command, self.folder, *args], capture_output=True,
                             text=True)
        if run.returncode != 0:
            raise NotReady(run.stderr.strip() or f"pg_cluster.sh {command} failed")
        return run.stdout.strip()

    def new_database(self):
        self._databases += 1
        return self._run("createdb", f"db{self._databases}")

    def stop(self):
        subprocess.run([PG_CLUSTER, "stop", self.folder], check=False)

    def restart(self):
        self._run("restart")

    def pause(self):
        """Stops every process of the cluster (SIGSTOP): a database that hangs."""
        self._run("pause")

    def resume(self):
        self._run("resume")


def wait_until(predicate, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.02)
    return False
