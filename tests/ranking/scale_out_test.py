#!/usr/bin/env python3
"""Three sinkwin-ranking servers on one PostgreSQL database behind HAProxy, configured by the
file the package ships (packaging/sinkwin-ranking-haproxy.cfg, read where it lies). Clients
hand in results at once through the proxy, each from a loopback address of its own, and one
server is killed with SIGKILL in the middle of it. Then: every result a client was told is
stored is on the board once, under the id it was told; a client that got no answer hands in
again with its idempotency key and is told the same as a repeat is; and the submission limit
holds for a client whichever servers its requests reach, before and after the kill. And each
server in turn restarted behind the proxy, as an upgrade does, fails no request.

The results are taken by their code alone (--accept-unverified), except every fifth, which
comes with the replay of a game the model played, verified as ever. Size: SINKWIN_SCALE_CLIENTS
clients (12) hand in SINKWIN_SCALE_RESULTS results each (20); by hand, more, e.g. 48 and 100."""
import http.client
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ranking_lib import (HERE, NotReady, PgCluster, Server, hand_in, make_replay,  # noqa: E402
                         real_result, wait_ready, wait_until)

PROXY_CONFIG = os.path.join(HERE, "..", "..", "packaging", "sinkwin-ranking-haproxy.cfg")
HAPROXY = os.environ.get("SINKWIN_HAPROXY", "haproxy")
TOKEN = "keeper-token-for-tests"
CLIENTS = int(os.environ.get("SINKWIN_SCALE_CLIENTS", "12"))
RESULTS = int(os.environ.get("SINKWIN_SCALE_RESULTS", "20"))
# Each client hands each result in once, may hand some in again after no answer, and hands them
# all in once more at the end: the limit leaves room for that and no more.
LIMIT = 2 * RESULTS + 10
# An attempt without an answer from a ranking: the client hands the result in again.
NO_ANSWER = (None, 502, 503, 504)
ATTEMPTS = 20


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Proxy:
    """HAProxy on a loopback port with the shipped configuration, in front of `servers`; its
    log in `folder`/haproxy.log, its runtime API on `folder`/admin.sock. Ready once it answers
    /healthz with a server's 200."""

    def __init__(self, folder, servers):
        self.port = free_port()
        self.log = os.path.join(folder, "haproxy.log")
        # The shipped file has no global section: this one logs to standard error and, as
        # root, drops to nobody once it has read its configuration and bound its port.
        own = os.path.join(folder, "global.cfg")
        self.admin = os.path.join(folder, "admin.sock")
        with open(own, "w", encoding="utf-8") as f:
            f.write("global\n    log stderr format raw local0 info\n    nbthread 2\n"
                    f"    stats socket {self.admin} mode 600 level admin\n")
            if os.getuid() == 0:
                f.write("    user nobody\n    group nogroup\n")
        env = dict(os.environ, SINKWIN_PROXY_BIND=f"127.0.0.1:{self.port}",
                   SINKWIN_RATE_LIMIT=str(LIMIT))
        for n, server in enumerate(servers, 1):
            env[f"SINKWIN_RANKING_{n}"] = f"127.0.0.1:{server.port}"
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                [HAPROXY, "-db", "-f", own, "-f", os.path.abspath(PROXY_CONFIG)],
                stdout=log, stderr=log, env=env)
        try:
            wait_ready("haproxy", self.log, 30, lambda: self.health() == 200, self.process)
        except NotReady:
            self.stop()
            raise

    def connection(self, source="127.0.0.1", timeout=10):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout,
                                          source_address=(source, 0))

    def health(self):
        connection = self.connection(timeout=5)
        try:
            connection.request("GET", "/healthz")
            response = connection.getresponse()
            response.read()
            return response.status
        except (OSError, http.client.HTTPException):
            return None
        finally:
            connection.close()

    def command(self, line):
        """A command on the runtime API; returns its answer."""
        with socket.socket(socket.AF_UNIX) as s:
            s.settimeout(10)
            s.connect(self.admin)
            s.sendall(line.encode() + b"\n")
            chunks = []
            while chunk := s.recv(65536):
                chunks.append(chunk)
        return b"".join(chunks).decode()

    def server_state(self, name):
        """(status, requests at it now) of server `name` (ranking1 ...) as the proxy sees it."""
        lines = self.command("show stat").splitlines()
        header = lines[0].lstrip("# ").split(",")
        for line in lines[1:]:
            row = dict(zip(header, line.split(",")))
            if row.get("pxname") == "sinkwin_ranking_servers" and row.get("svname") == name:
                return row["status"], int(row["scur"])
        raise KeyError(name)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Client:
    """One player's program: its own loopback address, one kept-alive connection to the
    proxy, a result handed in again with the same key until a ranking answers."""

    def __init__(self, proxy, source):
        self.proxy, self.source = proxy, source
        self.connection = proxy.connection(source)

    def post(self, path, body):
        """Returns (status, headers, answer); status None when no answer came."""
        try:
            self.connection.request("POST", path, json.dumps(body),
                                    {"Content-Type": "application/json"})
            response = self.connection.getresponse()
            data = response.read().decode("utf-8", "replace")
        except (OSError, http.client.HTTPException):
            self.connection.close()
            self.connection = self.proxy.connection(self.source)
            return None, http.client.HTTPMessage(), None
        try:
            answer = json.loads(data)
        except ValueError:
            answer = data
        return response.status, response.headers, answer

    def hand_in(self, body):
        """Returns (the statuses of every attempt, the last answer)."""
        statuses = []
        for attempt in range(ATTEMPTS):
            status, _, answer = self.post("/api/results", body)
            statuses.append(status)
            if status not in NO_ANSWER:
                return statuses, answer
            time.sleep(0.05 * (attempt + 1))  # the client's own pause before it tries again
        return statuses, None

    def close(self):
        self.connection.close()


def stored_rows(cluster):
    """Every result in the database: {(level, score, erased, name): [ids]}."""
    run = subprocess.run(["psql", "-XAt", "-F", "|", cluster.uri, "-c",
                          "SELECT id, level, score, erased, name FROM results"],
                         capture_output=True, text=True, timeout=30, check=True)
    rows = {}
    for line in run.stdout.splitlines():
        entry_id, level, score, erased, name = line.split("|")
        rows.setdefault((int(level), int(score), int(erased), name), []).append(int(entry_id))
    return rows


def served(server, status):
    """How many hand-ins `server`'s log shows answered with `status`."""
    pattern = re.compile(rf" POST /api/results {status} ")
    return sum(1 for line in list(server.log) if pattern.search(line))


SERVER_OPTIONS = ("--trusted-proxy", "127.0.0.1", "--rate-limit", str(LIMIT),
                  "--accept-unverified")


class ScaleOut(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.cluster = PgCluster(os.path.join(self.folder.name, "pg"))
        self.addCleanup(self.cluster.stop)
        # Three servers start at once on a new database: they migrate its schema in turn.
        with ThreadPoolExecutor(3) as pool:
            self.servers = list(pool.map(lambda _: self.start_server(), range(3)))
        self.proxy = Proxy(self.folder.name, self.servers)
        self.addCleanup(self.proxy.stop)

    def start_server(self, port=0):
        server = Server(self.cluster.uri, *SERVER_OPTIONS, "--listen", f"127.0.0.1:{port}",
                        token=TOKEN)
        self.addCleanup(server.stop, 9)  # after a failure too
        return server

    def test_a_killed_server_loses_and_doubles_nothing_and_the_limit_holds(self):
        folder, cluster, servers, proxy = self.folder, self.cluster, self.servers, self.proxy
        victim = servers[1]

        # What each client hands in: distinct results, every fifth with its game's replay.
        def results_of(c):
            bodies = []
            for n in range(RESULTS):
                key = f"c{c}-{n}"
                if n % 5 == 0:  # a name of its own: two games may end alike
                    game = make_replay(os.path.join(folder.name, f"{key}.swr"), "--level",
                                       1 + n % 5, "--seed", 1000 * c + n, "--ticks", 200 + n)
                    bodies.append(hand_in(game, f"c{c}r{n}", key=key))
                else:
                    bodies.append(dict(real_result(1 + n % 5, n, f"c{c}"), key=key))
            return bodies

        with ThreadPoolExecutor(2) as pool:
            planned = list(pool.map(results_of, range(CLIENTS)))

        answers, lock = [], threading.Lock()  # (body, statuses, answer)
        total = CLIENTS * RESULTS
        third, checker_started, killed = threading.Event(), threading.Event(), threading.Event()
        checker_statuses = []

        def load(c):
            client = Client(proxy, f"127.0.1.{c + 1}")
            try:
                for body in planned[c]:
                    statuses, answer = client.hand_in(body)
                    with lock:
                        answers.append((body, statuses, answer))
                        if len(answers) >= total // 3:
                            third.set()
            finally:
                client.close()

        def check_limit():
            """One more client hands in nothing valid, as fast as it is answered: a few times
            before the kill, the rest of its allowance and a little more after."""
            client = Client(proxy, "127.0.2.1")
            try:
                for attempt in range(1, LIMIT + 4):
                    if attempt == 6:
                        checker_started.set()
                        killed.wait(timeout=60)
                    status, headers, _ = client.post("/api/results", {"name": "limit"})
                    checker_statuses.append((status, headers.get("Retry-After")))
            finally:
                checker_started.set()
                client.close()

        threads = [threading.Thread(target=load, args=(c,)) for c in range(CLIENTS)]
        threads.append(threading.Thread(target=check_limit))
        started = time.monotonic()
        for thread in threads:
            thread.start()
        busy = checker_started.wait(timeout=60) and third.wait(timeout=60)
        self.assertEqual(victim.stop(signal.SIGKILL), -signal.SIGKILL)
        answered_before = len(answers)
        killed.set()
        for thread in threads:
            thread.join(timeout=90)
        took = time.monotonic() - started
        self.assertTrue(busy, f"{len(answers)} of {total} hand-ins answered in 60 s")
        self.assertLess(answered_before, total, "the load was over before the kill")
        self.assertFalse(any(thread.is_alive() for thread in threads), "clients still busy")
        self.assertEqual(proxy.health(), 200)

        # Every hand-in ended with the answer that it is stored, 201, also when an attempt that
        # got no answer had stored it (the retry's key finds it). Nothing refused, nothing
        # limited.
        endings = {}
        for body, statuses, answer in answers:
            endings[statuses[-1]] = endings.get(statuses[-1], 0) + 1
            self.assertEqual(statuses[-1], 201, (body, statuses, answer))
        self.assertEqual(len(answers), total)
        retried = [statuses for _, statuses, _ in answers if len(statuses) > 1]

        # On the board once each, under the id the client was told; nothing else there.
        told = {(b["level"], b["score"], b["erased"], b["name"]): a["id"]
                for b, _, a in answers}
        rows = stored_rows(cluster)
        self.assertEqual({k: [v] for k, v in told.items()}, rows)
        verified = sum(1 for b, _, a in answers if "replay" in b and a["standing"] == "verified")
        self.assertEqual(verified, sum(1 for b, _, _ in answers if "replay" in b))

        # Each client hands everything in again with its keys: the survivors answer as the
        # first time, stored under the same id, whichever of them answers.
        def again(c):
            client = Client(proxy, f"127.0.1.{c + 1}")
            try:
                return [(body, client.hand_in(body)) for body in planned[c]]
            finally:
                client.close()

        with ThreadPoolExecutor(4) as pool:
            for repeats in pool.map(again, range(CLIENTS)):
                for body, (statuses, answer) in repeats:
                    key = (body["level"], body["score"], body["erased"], body["name"])
                    self.assertEqual((statuses[-1], answer["verdict"], answer["id"]),
                                     (201, "ok", told[key]))
        self.assertEqual(stored_rows(cluster), rows)

        # The limit: the checker's first LIMIT attempts reached a server (which refused each
        # as invalid), on both sides of the kill and on more than one server, each of which
        # would have let LIMIT through; every one after them the proxy answered 429.
        self.assertEqual([s for s, _ in checker_statuses[:LIMIT]], [422] * LIMIT)
        self.assertEqual(checker_statuses[LIMIT:], [(429, "60")] * 3)
        survivors = [s for s in servers if s is not victim]
        for server in survivors:
            self.assertEqual(server.stop(), 0)
        reached = [served(server, 422) for server in servers]
        self.assertEqual(sum(reached), LIMIT, reached)
        self.assertGreater(sum(1 for n in reached if n > 0), 1, reached)
        self.assertGreater(served(victim, 201), 0)

        print(f"\n{total} hand-ins by {CLIENTS} clients through the proxy in {took:.1f} s "
              f"({total / took:.0f}/s), {verified} with replays, the kill after "
              f"{answered_before}; endings {endings}; "
              f"{len(retried)} handed in again: {retried[:10]}; the checker's attempts "
              f"per server {reached}", file=sys.stderr)

    def test_a_rolling_restart_behind_the_proxy_fails_no_request(self):
        """Each server in turn is drained at the proxy, stopped with SIGTERM and started again
        on its port (as an upgrade does, docs/DEPLOY.md), while clients hand in: each is
        answered 201 at the first attempt."""
        servers, proxy = self.servers, self.proxy
        answers, lock, done = [], threading.Lock(), threading.Event()

        def load(c):
            # A new address after 40 hand-ins, to stay under the limit.
            n, client = 0, None
            try:
                while not done.is_set():
                    if n % 40 == 0:
                        if client:
                            client.close()
                        client = Client(proxy, f"127.0.3.{n // 40 + 1 + 50 * c}")
                    body = dict(real_result(1 + n % 5, n + 1, f"r{c}"), key=f"r{c}-{n}")
                    statuses, answer = client.hand_in(body)
                    with lock:
                        answers.append((body, statuses, answer))
                    n += 1
            finally:
                if client:
                    client.close()

        threads = [threading.Thread(target=load, args=(c,)) for c in range(min(CLIENTS, 4))]
        for thread in threads:
            thread.start()
        try:
            for i, old in enumerate(list(servers)):
                name = f"ranking{i + 1}"
                proxy.command(f"set server sinkwin_ranking_servers/{name} state drain")
                self.assertTrue(wait_until(lambda: proxy.server_state(name)[1] == 0),
                                proxy.server_state(name))
                self.assertEqual(old.stop(), 0)
                servers[i] = self.start_server(old.port)
                proxy.command(f"set server sinkwin_ranking_servers/{name} state ready")
                self.assertTrue(wait_until(lambda: proxy.server_state(name)[0] == "UP", 30),
                                proxy.server_state(name))
            # The load goes on until the last server started has stored something too.
            self.assertTrue(wait_until(lambda: served(servers[-1], 201) > 0, 30))
        finally:
            done.set()
            for thread in threads:
                thread.join(timeout=30)
        failed = [(body, statuses) for body, statuses, _ in answers if statuses != [201]]
        self.assertEqual(failed, [])
        told = {(b["level"], b["score"], b["erased"], b["name"]): [a["id"]]
                for b, _, a in answers}
        self.assertEqual(stored_rows(self.cluster), told)
        for server in servers:
            self.assertGreater(served(server, 201), 0)
        print(f"\n{len(answers)} hand-ins during the rolling restart, all stored at the first "
              "attempt", file=sys.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
