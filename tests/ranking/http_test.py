#!/usr/bin/env python3
"""The real sinkwin-ranking over real sockets on loopback: every answer, bad and hostile input,
the rate limit, shutting down under load, and two servers on one PostgreSQL database."""
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ranking_lib import (SERVER, PgCluster, Server, real_result, score_code,  # noqa: E402
                         wait_until)

TOKEN = "keeper-token-for-tests"
AUTH = {"Authorization": "Bearer " + TOKEN}


def export_rows(server):
    status, _, body = server.request("GET", "/api/export", headers=AUTH)
    assert status == 200, status
    lines = body.splitlines()
    assert lines[0] == "level,score,erased,code,name,handed_in,standing", lines[0]
    return lines[1:]


def raw_exchange(server, data, pause=0.0, read=True):
    """Sends raw bytes; returns what the server answered before closing (b"" if nothing)."""
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
        s.sendall(data)
        if pause:
            time.sleep(pause)
        if not read:
            return b""
        chunks = []
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                chunks.append(chunk)
                if b"\r\n\r\n" in b"".join(chunks) and b"Connection: close" not in chunks[0]:
                    break
        except (ConnectionResetError, socket.timeout):
            pass
        return b"".join(chunks)


def status_of(answer):
    return int(answer.split(b" ", 2)[1]) if answer.startswith(b"HTTP/1.1 ") else None


class Answers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.server = Server(os.path.join(cls.folder.name, "r.sqlite"), "--rate-limit", "0",
                            "--timeout", "1", token=TOKEN)

    @classmethod
    def tearDownClass(cls):
        assert cls.server.stop() == 0
        cls.folder.cleanup()

    def assertHealthy(self):
        self.assertEqual(self.server.request("GET", "/healthz")[0], 200)

    def test_verdicts(self):
        real = real_result(3, 10, "ゆうこ")
        cases = [  # (what, body, status, verdict)
            ("stored", real, 201, "ok"),
            ("the same again", real, 200, "duplicate"),
            ("another player, same numbers", dict(real, name="ken"), 201, "ok"),
            ("forged score", dict(real, score=6100), 422, "wrong"),
            ("real code, impossible result", dict(real, score=60001, erased=0), 422,
             "implausible"),
            ("level out of range", dict(real, level=6), 422, "invalid"),
            ("score as text", dict(real, score="6000"), 200, "duplicate"),
            ("fractional score", dict(real, score=6000.5), 422, "invalid"),
            ("no name", {k: v for k, v in real.items() if k != "name"}, 422, "invalid"),
            ("name too long", dict(real, name="x" * 21), 422, "invalid"),
            ("control character", dict(real, name="a\u0007b"), 422, "invalid"),
        ]
        for what, body, status, verdict in cases:
            with self.subTest(what):
                got_status, answer = self.server.submit(body)
                self.assertEqual((got_status, answer["verdict"]), (status, verdict))
                if verdict in ("ok", "duplicate"):
                    self.assertEqual(answer["rank"], 1)
                else:
                    self.assertIsNone(answer["rank"])
                if verdict in ("invalid", "implausible"):
                    self.assertTrue(answer["reason"])
        for body in ["", "{", "[1]", "null", '"text"', "{\"level\": 3,}", "\xff\xfe"]:
            with self.subTest(malformed=body):
                status, _, text = self.server.request("POST", "/api/results", body.encode(
                    "latin-1"))
                self.assertEqual(status, 400)
                self.assertIn("error", json.loads(text))

    def test_pages_escape_what_players_write(self):
        name = "<script>\u202e\"x\"&'"
        result = real_result(4, 7, name)
        status, headers, page = self.server.submit_form(result)
        self.assertEqual(status, 201, page)
        self.assertIn("登録しました", page)
        self.assertIn("default-src 'none'", headers["Content-Security-Policy"])
        status, _, board = self.server.request("GET", "/?level=4")
        self.assertEqual(status, 200)
        escaped = "<bdi>&lt;script&gt;\u202e&quot;x&quot;&amp;'</bdi>"
        self.assertIn(escaped, board)
        for page in (board, self.server.request(
                "GET", "/submit?level=4&score=%22%3E%3Cscript%3E&name=%3C%2Fbdi%3E")[2]):
            self.assertNotIn("<script", page)
            self.assertNotIn("</bdi></bdi>", page)
        # A form that is refused shows the answer and the form again, values escaped.
        status, _, page = self.server.submit_form(dict(result, code="\"><b>x"))
        self.assertEqual(status, 422)
        self.assertIn("パスワードが違います", page)
        self.assertIn("value=\"&quot;&gt;&lt;b&gt;x\"", page)

    def test_board_pages_and_search(self):
        for erased in range(1, 61):
            self.assertEqual(self.server.submit(real_result(2, erased, f"p{erased}"))[0], 201)
        status, _, text = self.server.request("GET", "/api/board?level=2&page=2")
        board = json.loads(text)
        self.assertEqual((board["total"], board["pages"], len(board["entries"])), (60, 2, 10))
        self.assertEqual([e["rank"] for e in board["entries"]], list(range(51, 61)))
        self.assertEqual(board["entries"][0]["name"], "p10")
        status, _, page = self.server.request("GET", "/?level=2&name=p10")
        self.assertIn("51位", page)
        self.assertIn("page=2&amp;mark=", page)
        for bad in ["/?level=0", "/?level=2&page=0", "/?page=x", "/api/board?level=9"]:
            with self.subTest(bad):
                self.assertEqual(self.server.request("GET", bad)[0], 400)

    def test_keepers(self):
        result = real_result(5, 3, "keeper test")
        self.server.submit(result)
        entry_id = self.server.submit(result)[1]["id"]
        for headers in ({}, {"Authorization": "Bearer wrong"}, {"Authorization": TOKEN}):
            with self.subTest(headers=headers):
                self.assertEqual(self.server.request("GET", "/api/export", headers=headers)[0], 401)
                self.assertEqual(self.server.request("DELETE", f"/api/results/{entry_id}",
                                                     headers=headers)[0], 401)
        self.assertIn(f"5,3000,3,{score_code(5, 3000, 3)},keeper test,",
                      "\n".join(export_rows(self.server)))
        # The checker verifies an export as it is.
        export = self.server.request("GET", "/api/export", headers=AUTH)[2]
        check = subprocess.run([os.environ.get("SINKWIN_CHECK", "sinkwin-check"), "--batch", "-"],
                               input=export, capture_output=True, text=True, timeout=30)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        verdicts = [line.rsplit(",", 1)[1] for line in check.stdout.splitlines()[1:]]
        self.assertEqual(verdicts, ["ok"] * (len(export.splitlines()) - 1))
        self.assertEqual(self.server.request("DELETE", f"/api/results/{entry_id}",
                                             headers=AUTH)[0], 200)
        self.assertEqual(self.server.request("DELETE", f"/api/results/{entry_id}",
                                             headers=AUTH)[0], 404)
        csv = ("level,score,erased,code,name\n"
               f"5,3000,3,{score_code(5, 3000, 3)},\"keeper, again\"\n"
               "5,3000,3,00000000,forged\n"
               "7,1,1,x,bad level\n")
        status, _, text = self.server.request("POST", "/api/import", csv, AUTH)
        summary = json.loads(text)
        self.assertEqual(status, 200)
        self.assertEqual(summary["stored"], 1)
        self.assertEqual([(r["line"], r["verdict"].split(":")[0]) for r in summary["refused"]],
                         [(3, "wrong"), (4, "invalid")])
        # Refused before its body is read: no token, no import.
        answer = raw_exchange(self.server, b"POST /api/import HTTP/1.1\r\nHost: x\r\n"
                              b"Content-Length: 1000000\r\n\r\n" + b"x" * 1000)
        self.assertEqual(status_of(answer), 401)

    def test_oversized_and_malformed_requests(self):
        status, _, _ = self.server.request("POST", "/api/results", "{" + " " * 5000 + "}")
        self.assertEqual(status, 413)
        chunked = b"POST /api/results HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
        chunked += b"".join(b"400\r\n" + b" " * 0x400 + b"\r\n" for _ in range(8)) + b"0\r\n\r\n"
        self.assertEqual(status_of(raw_exchange(self.server, chunked)), 413)
        self.assertHealthy()
        cases = [
            ("garbage", b"\x00\x01\x02 hello\r\n\r\n"),
            ("no version", b"GET /\r\n\r\n"),
            ("huge header", b"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + b"a" * 100000 + b"\r\n\r\n"),
            ("many headers", b"GET / HTTP/1.1\r\n" + b"X-A: b\r\n" * 5000 + b"\r\n"),
            ("bad length", b"POST /api/results HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n"),
        ]
        for what, data in cases:
            with self.subTest(what):
                answer = raw_exchange(self.server, data)
                status = status_of(answer)
                self.assertTrue(status is None or 400 <= status < 500, answer[:100])
                self.assertHealthy()
        # A client that goes away in the middle of its body, or says nothing at all.
        raw_exchange(self.server, b"POST /api/results HTTP/1.1\r\nHost: x\r\n"
                     b"Content-Length: 1000\r\n\r\n{\"level\"", read=False)
        self.assertEqual(raw_exchange(self.server, b"GET / HTTP/1.1\r\nHost", pause=2.5), b"")
        self.assertHealthy()
        self.assertEqual(self.server.request("PUT", "/")[0], 405)
        self.assertEqual(self.server.request("GET", "/nothing")[0], 404)


class CommandLine(unittest.TestCase):
    def run_server(self, *args):
        return subprocess.run([SERVER, *args], capture_output=True, text=True, timeout=30)

    def test_help_version_and_bad_arguments(self):
        help_run = self.run_server("--help")
        self.assertEqual(help_run.returncode, 0)
        for option in ("--listen", "--database", "--token-file", "--rate-limit"):
            self.assertIn(option, help_run.stdout)
        self.assertRegex(self.run_server("--version").stdout, r"^sinkwin-ranking \d+\.\d+")
        for args in (["--listen", "nowhere"], ["--listen"], ["--rate-limit", "-1"], ["--token"],
                     ["--token-file", "/nonexistent/token"]):
            with self.subTest(args=args):
                run = self.run_server(*args)
                self.assertEqual(run.returncode, 2)
                self.assertIn("sinkwin-ranking:", run.stderr)

    def test_token_from_a_file(self):
        with tempfile.TemporaryDirectory() as folder:
            token_file = os.path.join(folder, "token")
            with open(token_file, "w") as f:
                f.write("from-a-file\n")
            server = Server(os.path.join(folder, "r.sqlite"), token_file=token_file)
            try:
                self.assertEqual(server.request("GET", "/api/export", headers={
                    "Authorization": "Bearer from-a-file"})[0], 200)
                self.assertEqual(server.request("GET", "/api/export", headers=AUTH)[0], 401)
            finally:
                server.stop()


class RateLimit(unittest.TestCase):
    def test_submissions_per_address_are_limited(self):
        with tempfile.TemporaryDirectory() as folder:
            server = Server(os.path.join(folder, "r.sqlite"), "--rate-limit", "3")
            try:
                statuses = [server.submit(real_result(1, n, "r"))[0] for n in range(1, 4)]
                self.assertEqual(statuses, [201, 201, 201])
                status, headers, body = server.request("POST", "/api/results",
                                                       real_result(1, 9, "r"))
                self.assertEqual(status, 429)
                self.assertIn(int(headers["Retry-After"]), range(1, 21))
                status, headers, page = server.submit_form(real_result(1, 9, "r"))
                self.assertEqual(status, 429)
                self.assertIn("Retry-After", headers)
                self.assertEqual(server.request("GET", "/")[0], 200)  # reading is not limited
            finally:
                self.assertEqual(server.stop(), 0)

    def test_behind_a_proxy_the_forwarded_address_counts(self):
        with tempfile.TemporaryDirectory() as folder:
            server = Server(os.path.join(folder, "r.sqlite"), "--rate-limit", "1",
                            "--trusted-proxy", "127.0.0.1")

            def status(forwarded, source="127.0.0.1"):
                """Hands in nothing much from `source`, forwarded for `forwarded`."""
                connection = server.connection()
                connection.source_address = (source, 0)
                try:
                    return server.request("POST", "/api/results", "{}",
                                          {"X-Forwarded-For": forwarded}, connection)[0]
                finally:
                    connection.close()

            try:
                self.assertEqual(status("10.0.0.1"), 422)
                self.assertEqual(status("10.0.0.1"), 429)
                self.assertEqual(status("10.0.0.1, 10.0.0.2"), 422)  # the proxy's entry counts
                self.assertEqual(status("10.0.0.2"), 429)
                # From any other address the header is the client's own word: not believed.
                self.assertEqual(status("10.0.0.3", "127.0.0.2"), 422)
                self.assertEqual(status("10.0.0.4", "127.0.0.2"), 429)
            finally:
                self.assertEqual(server.stop(), 0)


def submit_until_stopped(server, first, acknowledged, stop):
    """Hands in new results on one kept-alive connection until the server stops answering;
    adds what the server acknowledged as stored."""
    connection = server.connection(timeout=5)
    n = 0
    while not stop.is_set():
        n += 1
        result = real_result(1, first + n, f"load{first}")
        try:
            status, answer = server.submit(result, connection)
        except (OSError, http_errors()):
            connection.close()
            connection = server.connection(timeout=5)
            try:
                status, answer = server.submit(result, connection)
            except (OSError, http_errors()):
                return
        if status == 201:
            acknowledged.append((result["erased"], result["name"]))


def http_errors():
    import http.client
    return http.client.HTTPException


class Shutdown(unittest.TestCase):
    def under_load(self, sig):
        with tempfile.TemporaryDirectory() as folder:
            database = os.path.join(folder, "r.sqlite")
            server = Server(database, "--rate-limit", "0")
            self.addCleanup(server.stop, 9)  # after a failure too
            acknowledged, stop = [], threading.Event()
            threads = [threading.Thread(target=submit_until_stopped,
                                        args=(server, 100000 * t, acknowledged, stop))
                       for t in range(6)]
            for thread in threads:
                thread.start()
            # Stopped while it is busy storing: after the first 50 results, with six clients
            # still handing in.
            busy = wait_until(lambda: len(acknowledged) > 50, timeout=60)
            status = server.stop(sig)
            stop.set()
            for thread in threads:
                thread.join(timeout=20)
            self.assertTrue(busy, f"only {len(acknowledged)} results stored in 60 s")
            again = Server(database, token=TOKEN)
            try:
                stored = {(int(r.split(",")[2]), r.split(",")[4]) for r in export_rows(again)}
            finally:
                again.stop()
            self.assertEqual(set(acknowledged) - stored, set())
            return status, server.log

    def test_sigterm_drains_and_exits_0(self):
        status, log = self.under_load(15)
        self.assertEqual(status, 0)
        self.assertTrue(any("stopped" in line for line in log), log[-3:])

    def test_killed_server_keeps_what_it_acknowledged(self):
        status, _ = self.under_load(9)
        self.assertEqual(status, -9)


class TwoServersOnePostgres(unittest.TestCase):
    def test_concurrent_submissions_neither_lost_nor_doubled(self):
        with tempfile.TemporaryDirectory() as folder:
            cluster = PgCluster(os.path.join(folder, "pg"))
            try:
                database = cluster.new_database()
                servers = [Server(database, "--rate-limit", "0", token=TOKEN) for _ in range(2)]
                for server in servers:
                    self.addCleanup(server.stop, 9)  # after a failure too
                shared = [real_result(2, n, "shared") for n in range(1, 31)]
                outcomes, lock = [], threading.Lock()

                def hand_in(t):
                    own = [real_result(2, n, f"own{t}") for n in range(1, 31)]
                    mine = []
                    for i, result in enumerate(shared[t:] + shared[:t]):
                        mine.append(("shared",) + servers[(i + t) % 2].submit(result))
                        mine.append(("own",) + servers[(i + t + 1) % 2].submit(own[i]))
                    with lock:
                        outcomes.extend(mine)

                threads = [threading.Thread(target=hand_in, args=(t,)) for t in range(8)]
                for thread in threads:
                    thread.start()
                for thread in threads:
                    thread.join(timeout=60)
                statuses = {}
                for kind, status, _ in outcomes:
                    statuses[(kind, status)] = statuses.get((kind, status), 0) + 1
                self.assertEqual(statuses, {("shared", 201): 30, ("shared", 200): 7 * 30,
                                            ("own", 201): 8 * 30})
                rows = export_rows(servers[1])
                self.assertEqual(len(rows), 30 + 8 * 30)
                self.assertEqual(len(set(r.rsplit(",", 1)[0] for r in rows)), len(rows))

                # The database goes away: the servers say so and keep running; when it is
                # back, they serve again.
                cluster.stop()
                self.assertEqual(servers[0].request("GET", "/healthz")[0], 503)
                self.assertEqual(servers[0].submit(real_result(2, 99, "late"))[0], 503)
                self.assertEqual(servers[1].request("GET", "/?level=2&name=late")[0], 503)
                cluster.restart()
                for server in servers:
                    self.assertEqual(server.request("GET", "/healthz")[0], 200)
                self.assertEqual(servers[0].submit(real_result(2, 99, "late"))[0], 201)
                self.assertEqual(servers[1].submit(real_result(2, 99, "late"))[0], 200)
                for server in servers:
                    self.assertEqual(server.stop(), 0)
            finally:
                cluster.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
