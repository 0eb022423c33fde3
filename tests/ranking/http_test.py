#!/usr/bin/env python3
"""The real sinkwin-ranking over real sockets on loopback: every answer, with real replays the
model plays; bad and hostile input, forged and copied games and misused tickets; the rate limit,
shutting down under load, and two servers on one PostgreSQL database."""
import base64
import gzip
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ranking_lib import (SERVER, PgCluster, Server, hand_in, make_replay,  # noqa: E402
                         real_result, score_code, wait_until)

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


def check_replay(data):
    """sinkwin-check --replay on the bytes; returns (exit status, its verdict line)."""
    run = subprocess.run([os.environ.get("SINKWIN_CHECK", "sinkwin-check"), "--replay", "-"],
                         input=data, capture_output=True, timeout=30)
    return run.returncode, run.stdout.decode().splitlines()[-1] if run.stdout else run.stderr


# The result anyone can forge from the published score code: the top of a board, unplayed.
FORGED = {"level": 5, "score": 100000000, "erased": 20000,
          "code": score_code(5, 100000000, 20000), "name": "md5sum"}


def cleaned_folder(test):
    """A temporary folder, removed after the test's other cleanups, which may need it (a
    cluster to resume and stop)."""
    folder = tempfile.TemporaryDirectory()
    test.addCleanup(folder.cleanup)
    return folder.name


class Answers(unittest.TestCase):
    """A club's board, which also takes results by their code alone (--accept-unverified)."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.server = Server(os.path.join(cls.folder.name, "r.sqlite"), "--rate-limit", "0",
                            "--timeout", "1", "--accept-unverified", token=TOKEN)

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
            # JSON escapes: half a surrogate pair is refused, not stored as U+FFFD.
            ("lone first half", dict(real, name="a\ud800"), 422, "invalid"),
            ("lone second half", dict(real, name="\udc00b"), 422, "invalid"),
            ("a pair, escaped", dict(real, name="\U0001F433 whale"), 201, "ok"),
            ("an escaped backslash, then u", dict(real, name="\\ud800"), 201, "ok"),
            ("only invisible characters", dict(real, name="\u200b\u3164"), 422, "invalid"),
        ]
        for what, body, status, verdict in cases:
            with self.subTest(what):
                got_status, answer = self.server.submit(body)
                self.assertEqual((got_status, answer["verdict"]), (status, verdict))
                if verdict in ("ok", "duplicate"):
                    self.assertEqual(answer["rank"], 1)
                    self.assertEqual(answer["standing"], "unverified")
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

    def test_code_only_results_are_taken_and_marked(self):
        status, answer = self.server.submit(FORGED)
        self.assertEqual((status, answer["verdict"], answer["standing"]),
                         (201, "ok", "unverified"))
        self.assertEqual(answer["board"], f"/?level=5&mark={answer['id']}#e{answer['id']}")
        board = json.loads(self.server.request("GET", "/api/board?level=5")[2])
        entry = next(e for e in board["entries"] if e["id"] == answer["id"])
        self.assertEqual((entry["standing"], entry["replay"]), ("unverified", None))
        page = self.server.request("GET", "/?level=5")[2]
        self.assertRegex(page, r'(?s)<tr id="e%d".*?△申告' % answer["id"])
        self.assertIn("class=\"legend\"", page)
        self.assertEqual(self.server.request("GET", f"/api/results/{answer['id']}/replay")[0],
                         404)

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
        # Pages read before a hand-in show it once they are renewed, a second on, behind
        # their readers: the HTML page and the JSON alike.
        pages = {"/?level=2": "<bdi>renewed</bdi>", "/api/board?level=2": '"renewed"'}
        for path, shown in pages.items():
            self.assertNotIn(shown, self.server.request("GET", path)[2])
        self.assertEqual(self.server.submit(real_result(2, 61, "renewed"))[0], 201)
        for path, shown in pages.items():
            with self.subTest(path):
                self.assertTrue(wait_until(lambda: shown in self.server.request("GET", path)[2]))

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
        # Past the limit of a request: 4 KiB, a result with the largest replay in base64, the
        # largest replay file in a form.
        for path, limit in (("/api/games", 4096), ("/api/results", 2796204 + 4096),
                            ("/submit", 2097152 + 4096)):
            with self.subTest(path=path):
                head = "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: {}\r\n\r\n"
                # A byte over: refused before the body is read. At the limit: the server waits
                # for the body (and closes the connection that stays silent).
                self.assertEqual(status_of(raw_exchange(self.server, head.format(
                    limit + 1).encode())), 413)
                self.assertIsNone(status_of(raw_exchange(self.server, head.format(
                    limit).encode())))
        status, _, _ = self.server.request("POST", "/api/games", "{" + " " * 5000 + "}")
        self.assertEqual(status, 413)
        chunked = b"POST /api/games HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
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

    def test_ambiguous_framing_is_refused_and_the_connection_closed(self):
        # Each request hides a second one where another reader might see the first one end;
        # the server answers the first alone, at once, and closes the connection.
        def hidden(n):
            return b"GET /smuggled-%d HTTP/1.1\r\nHost: x\r\n\r\n" % n

        def post(n, *headers, body=None):
            body = hidden(n) if body is None else body
            return (b"POST /api/results HTTP/1.1\r\nHost: x\r\n" + b"".join(
                h + b"\r\n" for h in headers) + b"\r\n" + body)

        size = len(hidden(0))
        cases = [  # (what, request, status)
            ("two lengths, differing", post(1, b"Content-Length: 0",
                                            b"Content-Length: %d" % size), 400),
            ("two lengths, equal", post(2, b"Content-Length: %d" % size,
                                        b"Content-Length: %d" % size), 400),
            ("space before the colon", post(3, b"Content-Length : %d" % size), 400),
            ("tab before the colon", post(4, b"Content-Length\t: %d" % size), 400),
            ("length and chunked", post(5, b"Content-Length: 5", b"Transfer-Encoding: chunked",
                                        body=b"0\r\n\r\n" + hidden(5)), 400),
            ("chunked and length", post(6, b"Transfer-Encoding: chunked",
                                        b"Content-Length: %d" % (size + 5),
                                        body=b"0\r\n\r\n" + hidden(6)), 400),
            ("an unknown coding", post(7, b"Transfer-Encoding: xchunked"), 501),
            ("chunked, then another coding", post(8, b"Transfer-Encoding: chunked, gzip"),
             501),
            ("chunked twice", post(9, b"Transfer-Encoding: chunked",
                                   b"Transfer-Encoding: chunked"), 501),
            ("HTTP/1.1 without Host", b"GET /healthz HTTP/1.1\r\n\r\n" + hidden(10), 400),
            ("two Hosts", b"GET /healthz HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n" +
             hidden(11), 400),
            ("a NUL before the request line", b"\0GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n" +
             hidden(12), 400),
        ]
        for what, data, status in cases:
            with self.subTest(what):
                started = time.monotonic()
                with socket.create_connection(("127.0.0.1", self.server.port), timeout=5) as s:
                    s.sendall(data)
                    answer = b""
                    while chunk := s.recv(65536):
                        answer += chunk
                # Closed by the server, before the idle timeout (1 s) could have done it.
                self.assertLess(time.monotonic() - started, 0.9)
                self.assertEqual(status_of(answer), status, answer[:200])
                self.assertEqual(len(re.findall(rb"(?:^|\n)HTTP/1\.1 \d{3} ", answer)), 1, answer)
        self.assertHealthy()
        self.assertFalse([line for line in self.server.log if "smuggled" in line])
        # Plain requests of each framing still pass.
        self.assertEqual(status_of(raw_exchange(self.server, b"GET /healthz HTTP/1.0\r\n\r\n")),
                         200)
        chunked = post(0, b"Transfer-Encoding: Chunked", body=b"2\r\n{}\r\n0\r\n\r\n")
        self.assertEqual(status_of(raw_exchange(self.server, chunked)), 422)

    def test_headers_have_a_deadline(self):
        # A byte every 0.3 s keeps the idle timeout (1 s) from ever running out; the headers'
        # deadline (as long, from the connection's start, or from the end of the previous
        # answer) closes the connection all the same. Whole requests on it pass meanwhile.
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=5) as s:
            for _ in range(2):
                s.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
                self.assertEqual(status_of(s.recv(65536)), 200)
                time.sleep(0.6)
            started = time.monotonic()
            s.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\nX-Slow: ")
            with self.assertRaises((BrokenPipeError, ConnectionResetError)):
                while time.monotonic() - started < 4:
                    time.sleep(0.3)
                    s.sendall(b"a")
            self.assertLess(time.monotonic() - started, 3)
        self.assertHealthy()

    def test_log_lines_escape_what_clients_send(self):
        raw_exchange(self.server, b"G\x1b[2J\x07T /a\x1b]0;x\x07\\b HTTP/1.1\r\nHost: x\r\n\r\n")
        self.assertHealthy()
        line = next(line for line in self.server.log if "2J" in line)
        self.assertIn(r" G\x1B[2J\x07T /a\x1B]0;x\x07\x5Cb 40", line)


class Replays(unittest.TestCase):
    """A default board: a result goes on it only with the replay of its game."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.server = Server(os.path.join(cls.folder.name, "r.sqlite"), "--rate-limit", "0",
                            token=TOKEN)
        cls.other = Server(os.path.join(cls.folder.name, "other.sqlite"), "--rate-limit", "0")

    @classmethod
    def tearDownClass(cls):
        assert cls.server.stop() == 0
        assert cls.other.stop() == 0
        cls.folder.cleanup()

    def play(self, name, *options):
        return make_replay(os.path.join(self.folder.name, name), *options)

    def test_verdicts(self):
        stopped = self.play("stopped.swr", "--level", 3, "--seed", 11, "--ticks", 400)
        lost = self.play("lost.swr", "--level", 5, "--seed", 12, "--lose")
        plain = self.play("plain.swr", "--level", 2, "--seed", 13, "--text")
        self.assertGreater(stopped["score"], 0)
        higher = stopped["score"] + 1000
        text = plain["file"].decode()
        faster = text.replace("\nt 50\n", "\nt 20\n")
        self.assertNotEqual(faster, text)
        huge = gzip.compress(b"x") + b"\0" * (2 * 1024 * 1024)  # one byte over the cap
        cases = [  # (what, body, status, verdict, reason)
            ("a stopped game", hand_in(stopped, "ゆうこ"), 201, "ok", ""),
            ("the same again", hand_in(stopped, "ゆうこ"), 200, "duplicate", ""),
            ("a lost game", hand_in(lost, "ゆうこ"), 201, "ok", ""),
            ("a replay as plain text", hand_in(plain, "ゆうこ"), 201, "ok", ""),
            ("the forged result, no replay", FORGED, 422, "unverified", "only with the replay"),
            ("a real result, no replay", hand_in(stopped, "ken", replay=None), 422, "unverified",
             "only with the replay"),
            ("a higher score, its own code", hand_in(
                stopped, "ken", score=higher, code=score_code(3, higher, stopped["erased"])),
             422, "mismatch", "another result"),
            ("another level", hand_in(plain, "ken", level=1, code=score_code(
                1, plain["score"], plain["erased"])), 422, "mismatch", "another result"),
            ("a higher score, the game's code", hand_in(stopped, "ken", score=higher), 422,
             "wrong", ""),
            ("a result no game gives, its code", hand_in(stopped, "ken", score=60001, erased=0,
                                                        code=score_code(3, 6000, 10)), 422,
             "implausible", "multiple of 100"),
            ("the same game, another name", hand_in(stopped, "ken"), 422, "copied",
             "on the board already"),
            ("the same game, renamed program", hand_in(dict(plain, file=text.replace(
                "program 1.0.0.111", "program 9").encode()), "ken"), 422, "copied", "already"),
            ("ticks faster than the timer", hand_in(dict(plain, file=faster.encode()), "ken"),
             422, "invalid", "faster than the game's timer"),
            ("not a replay", hand_in(dict(plain, file=b"sinkwin-replay 7\n"), "ken"), 422,
             "invalid", "replay: "),
            ("damaged gzip", hand_in(dict(stopped, file=stopped["file"][:-9]), "ken"), 422,
             "invalid", "replay: "),
            ("over 2 MiB", hand_in(dict(stopped, file=huge), "ken"), 422, "invalid", "larger"),
            ("not base64", hand_in(stopped, "ken", replay="@@@"), 422, "invalid", "base64"),
            ("a number as replay", hand_in(stopped, "ken", replay=5), 422, "invalid", "base64"),
        ]
        for what, body, status, verdict, reason in cases:
            with self.subTest(what):
                got_status, answer = self.server.submit(body)
                self.assertEqual((got_status, answer["verdict"]), (status, verdict), answer)
                self.assertIn(reason, answer["reason"])
                if status < 300:
                    self.assertEqual(answer["standing"], "verified")
                    level = body["level"]
                    self.assertEqual(answer["board"],
                                     f"/?level={level}&mark={answer['id']}#e{answer['id']}")
                else:
                    self.assertIsNone(answer["rank"])
                if verdict == "mismatch":  # with what the replay plays to
                    source = stopped if body["level"] == 3 else plain
                    self.assertEqual(answer["replay"], {k: source[k] for k in
                                                        ("level", "score", "erased", "code")})

    def test_idempotency_key(self):
        game = self.play("keyed.swr", "--level", 1, "--seed", 21, "--ticks", 300)
        first = hand_in(game, "keyed", key="retry-1")
        status, answer = self.server.submit(first)
        self.assertEqual((status, answer["verdict"]), (201, "ok"))
        for what, body, status, verdict in [
            # A client that did not hear the answer asks again: it hears the same.
            ("the same hand-in again", first, 201, "ok"),
            ("the same result without the key", hand_in(game, "keyed"), 200, "duplicate"),
            ("the key with another result", hand_in(game, "other name", key="retry-1"), 422,
             "invalid"),
            ("a key of other characters", hand_in(game, "keyed", key="a b"), 422, "invalid"),
        ]:
            with self.subTest(what):
                got_status, again = self.server.submit(body)
                self.assertEqual((got_status, again["verdict"]), (status, verdict), again)
                if status == 201:
                    self.assertEqual(again, answer)
                if status == 200:
                    self.assertEqual(again["id"], answer["id"])

    def test_tickets(self):
        ticket = self.server.take_ticket()
        self.assertRegex(ticket["ticket"], r"^[A-Za-z0-9_-]{1,64}$")
        self.assertIn(ticket["seed"], range(0, 2 ** 32))
        self.assertRegex(ticket["issued"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")
        seed, token = ticket["seed"], ticket["ticket"]
        self.assertNotEqual(self.server.take_ticket()["ticket"], token)
        self.assertEqual(self.server.request("GET", "/api/games")[0], 405)

        # Refusals take nothing from the ticket: it serves the game that fits it afterwards.
        elsewhere = self.other.take_ticket()
        cases = [  # (what, options, status, verdict, reason)
            ("another seed", ["--seed", seed ^ 1, "--ticket", token], 422, "ticket",
             "seed differs"),
            ("a game longer than the ticket's age", ["--seed", seed, "--ticket", token,
                                                     "--ticks", 1000], 422, "ticket", "longer"),
            ("a ticket of another server", ["--seed", elsewhere["seed"], "--ticket",
                                            elsewhere["ticket"]], 422, "ticket", "unknown"),
            ("a made-up ticket", ["--seed", seed, "--ticket", "made-up"], 422, "ticket",
             "unknown"),
            ("the game of the ticket", ["--seed", seed, "--ticket", token, "--ticks", 100], 201,
             "ok", ""),
            ("another game on the used ticket", ["--seed", seed, "--ticket", token, "--ticks",
                                                 120], 422, "ticket", "used"),
        ]
        for n, (what, options, status, verdict, reason) in enumerate(cases):
            with self.subTest(what):
                game = self.play(f"ticket{n}.swr", "--level", 4, *options)
                got_status, answer = self.server.submit(hand_in(game, f"live{n}"))
                self.assertEqual((got_status, answer["verdict"]), (status, verdict), answer)
                self.assertIn(reason, answer["reason"])
                if status == 201:
                    self.assertEqual(answer["standing"], "live")
                    live = (game, f"live{n}", answer["id"])
        # Handed in again (an answer lost on the way): the same entry, not a used ticket.
        game, name, entry = live
        status, answer = self.server.submit(hand_in(game, name))
        self.assertEqual((status, answer["verdict"], answer["id"], answer["standing"]),
                         (200, "duplicate", entry, "live"))
        # Without its ticket line it is the same game: not a second entry either.
        status, answer = self.server.submit(
            hand_in(dict(game, file=re.sub(rb"\nticket [^\n]*", b"", gzip.decompress(
                game["file"]))), "someone else"))
        self.assertEqual((status, answer["verdict"]), (422, "copied"))

    def test_replays_are_downloaded_as_handed_in(self):
        entries = []
        for n, options in enumerate([["--level", 2, "--seed", 31], ["--level", 2, "--lose"],
                                     ["--level", 2, "--seed", 33, "--text"]]):
            game = self.play(f"download{n}.swr", *options)
            status, answer = self.server.submit(hand_in(game, f"download{n}"))
            self.assertEqual(status, 201, answer)
            entries.append((answer["id"], game))
        for entry_id, game in entries:
            with self.subTest(entry=entry_id):
                status, headers, _ = self.server.request("HEAD", f"/api/results/{entry_id}/replay")
                self.assertEqual(status, 200)
                connection = self.server.connection()
                connection.request("GET", f"/api/results/{entry_id}/replay")
                response = connection.getresponse()
                data = response.read()
                connection.close()
                self.assertEqual(response.status, 200)
                self.assertEqual(response.getheader("Content-Type"), "application/gzip")
                self.assertEqual(response.getheader("Content-Disposition"),
                                 f"attachment; filename=\"{entry_id}.swr\"")
                # The game's own file comes back as it was; plain text comes back compressed.
                if game["file"].startswith(b"\x1f\x8b"):
                    self.assertEqual(data, game["file"])
                else:
                    self.assertEqual(gzip.decompress(data), game["file"])
                self.assertEqual(check_replay(data),
                                 (0, f"2,{game['score']},{game['erased']},{game['code']},"
                                     "verified"))
        board = json.loads(self.server.request("GET", "/api/board?level=2")[2])
        self.assertEqual({e["id"]: (e["standing"], e["replay"]) for e in board["entries"]},
                         {i: ("verified", f"/api/results/{i}/replay") for i, _ in entries})
        for path in ("/api/results/999999/replay", "/api/results/0/replay",
                     "/api/results/abc/replay", "/api/results//replay"):
            with self.subTest(path):
                self.assertEqual(self.server.request("GET", path)[0], 404)
        self.assertEqual(self.server.request("DELETE", f"/api/results/{entries[0][0]}/replay",
                                             headers=AUTH)[0], 405)

    def test_the_form_takes_the_replay_file(self):
        game = self.play("form.swr", "--level", 1, "--seed", 41, "--ticks", 300)
        fields = {k: game[k] for k in ("level", "score", "erased", "code")}
        fields["name"] = "フォームの人"
        # Without the file (also as an older page sends its fields, url-encoded); with a typo.
        for status, page in [
                self.server.submit_form(fields)[::2],
                self.server.request("POST", "/submit", urllib.parse.urlencode(fields), {
                    "Content-Type": "application/x-www-form-urlencoded"})[::2]]:
            self.assertEqual(status, 422)
            self.assertIn("リプレイのついた結果だけ", page)
        status, _, page = self.server.submit_form(dict(fields, score=game["score"] + 100),
                                                  game["file"])
        self.assertEqual(status, 422)
        self.assertIn("パスワードが違います", page)
        self.assertIn("選び直してください", page)  # a file field cannot be filled in again
        self.assertIn('enctype="multipart/form-data"', page)
        self.assertIn(f'value="{game["score"] + 100}"', page)
        status, _, page = self.server.submit_form(fields, game["file"])
        self.assertEqual(status, 201, page)
        self.assertIn("登録しました", page)
        self.assertIn("リプレイで検証済み", page)
        board = self.server.request("GET", "/?level=1")[2]
        self.assertRegex(board, r'<a class="proof" href="/api/results/\d+/replay"[^>]*>○検証')
        # Broken multipart is a clear refusal, not a guess.
        status, _, page = self.server.request("POST", "/submit", b"--B\r\nbroken", {
            "Content-Type": "multipart/form-data; boundary=B"})
        self.assertEqual(status, 400)
        self.assertIn("フォームのデータを読めませんでした", page)


class CommandLine(unittest.TestCase):
    def run_server(self, *args):
        return subprocess.run([SERVER, *args], capture_output=True, text=True, timeout=30)

    def test_help_version_and_bad_arguments(self):
        help_run = self.run_server("--help")
        self.assertEqual(help_run.returncode, 0)
        for option in ("--listen", "--database", "--token-file", "--rate-limit",
                       "--accept-unverified", "--database-timeout", "--database-threads"):
            self.assertIn(option, help_run.stdout)
        self.assertRegex(self.run_server("--version").stdout, r"^sinkwin-ranking \d+\.\d+")
        for args in (["--listen", "nowhere"], ["--listen"], ["--rate-limit", "-1"], ["--token"],
                     ["--token-file", "/nonexistent/token"], ["--accept-unverified=yes"],
                     ["--database-timeout", "0"], ["--database-threads", "0"]):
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
            server = Server(os.path.join(folder, "r.sqlite"), "--rate-limit", "3",
                            "--accept-unverified")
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
                # Tickets have buckets of their own, limited alike.
                statuses = [server.request("POST", "/api/games")[0] for _ in range(4)]
                self.assertEqual(statuses, [201, 201, 201, 429])
            finally:
                self.assertEqual(server.stop(), 0)

    def test_behind_a_proxy_the_forwarded_address_counts(self):
        with tempfile.TemporaryDirectory() as folder:
            server = Server(os.path.join(folder, "r.sqlite"), "--rate-limit", "1",
                            "--trusted-proxy", "127.0.0.1")

            def status(forwarded, source="127.0.0.1"):
                """Hands in nothing much from `source`, forwarded for `forwarded` (a list: one
                X-Forwarded-For line each)."""
                connection = server.connection()
                connection.source_address = (source, 0)
                try:
                    connection.putrequest("POST", "/api/results")
                    for line in [forwarded] if isinstance(forwarded, str) else forwarded:
                        connection.putheader("X-Forwarded-For", line)
                    connection.putheader("Content-Length", "2")
                    connection.endheaders(b"{}")
                    response = connection.getresponse()
                    response.read()
                    return response.status
                finally:
                    connection.close()

            try:
                self.assertEqual(status("10.0.0.1"), 422)
                self.assertEqual(status("10.0.0.1"), 429)
                self.assertEqual(status("10.0.0.1, 10.0.0.2"), 422)  # the proxy's entry counts
                self.assertEqual(status("10.0.0.2"), 429)
                # A proxy may append its entry as a line of its own (HAProxy does): the last
                # line counts, not one the client wrote before it.
                self.assertEqual(status(["10.0.0.5", "10.0.0.1"]), 429)
                self.assertEqual(status(["10.0.0.1", "10.0.0.6, 10.0.0.7"]), 422)
                self.assertEqual(status(["10.0.0.8", "10.0.0.7"]), 429)
                # From any other address the header is the client's own word: not believed.
                self.assertEqual(status("10.0.0.3", "127.0.0.2"), 422)
                self.assertEqual(status("10.0.0.4", "127.0.0.2"), 429)
            finally:
                self.assertEqual(server.stop(), 0)


def is_closed(s):
    """True when the server has closed the connection (its end read, or reset)."""
    s.setblocking(False)
    try:
        return s.recv(1) == b""
    except BlockingIOError:
        return False
    except ConnectionResetError:
        return True


def status_from(server, source):
    """GET /submit from the address `source`; the status, or None when the server closed."""
    connection = server.connection(timeout=5)
    connection.source_address = (source, 0)
    try:
        return server.request("GET", "/submit", connection=connection)[0]
    except (OSError, http_errors()):
        return None
    finally:
        connection.close()


class ConnectionsPerClient(unittest.TestCase):
    def test_a_few_addresses_cannot_hold_every_slot(self):
        # 200 connections from 4 addresses, each stopping in the middle of its headers, against
        # a server of 48 slots: each address keeps 8 of them, the rest are closed at once, and
        # another address is served meanwhile. A trusted proxy's connections carry many
        # clients: they are limited in all only.
        with tempfile.TemporaryDirectory() as folder:
            server = Server(os.path.join(folder, "r.sqlite"), "--max-connections", "48",
                            "--max-per-address", "8", "--timeout", "20",
                            "--trusted-proxy", "127.0.0.9")
            held = []
            try:
                for n in range(200):
                    s = socket.socket()
                    held.append((n % 4, s))
                    s.bind((f"127.0.0.{2 + n % 4}", 0))
                    s.connect(("127.0.0.1", server.port))
                    try:
                        s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ")
                    except (BrokenPipeError, ConnectionResetError):
                        pass  # closed already
                self.assertTrue(wait_until(
                    lambda: sum(is_closed(s) for _, s in held) >= 200 - 4 * 8, timeout=10))
                still_open = [sum(not is_closed(s) for a, s in held if a == address)
                              for address in range(4)]
                self.assertEqual(still_open, [8] * 4)
                self.assertEqual(status_from(server, "127.0.0.6"), 200)
                for _ in range(12):
                    held.append((9, socket.create_connection(("127.0.0.1", server.port),
                                                             source_address=("127.0.0.9", 0))))
                self.assertEqual(status_from(server, "127.0.0.9"), 200)
                self.assertFalse(any(is_closed(s) for a, s in held if a == 9))
                # An address at its limit gets no more; one that let go of some, again.
                with socket.create_connection(("127.0.0.1", server.port), timeout=5,
                                              source_address=("127.0.0.2", 0)) as s:
                    self.assertTrue(wait_until(lambda: is_closed(s), timeout=5))
                for _, s in [h for h in held if h[0] == 0]:
                    s.close()
                self.assertTrue(wait_until(lambda: status_from(server, "127.0.0.2") == 200,
                                           timeout=5))
            finally:
                for _, s in held:
                    s.close()
                self.assertEqual(server.stop(), 0)


def submit_until_stopped(server, first, acknowledged, stop):
    """Hands in new results on one kept-alive connection until the server stops answering
    (or answers that it is stopping: 503, not JSON); adds what the server acknowledged as
    stored."""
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
            except (OSError, ValueError, http_errors()):
                return
        except ValueError:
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
            server = Server(database, "--rate-limit", "0", "--accept-unverified")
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


def hand_in_through_outages(server, prefix, count, finals, progress):
    """Hands in `count` results with keys, each again (the same body) until it is answered
    otherwise than 503 or not at all; adds each final (name, status) to `finals`."""
    for n in range(1, count + 1):
        body = dict(real_result(3, 1 + n % 30, f"{prefix}-{n}"), key=f"{prefix}-key-{n}")
        while True:
            try:
                status, _ = server.submit(body)
            except (OSError, http_errors()):
                status = None
            if status not in (None, 503):
                break
            time.sleep(0.05)  # the database is away: ask again shortly
        finals.append((body["name"], status))
        progress.append(n)


class PostgresOutage(unittest.TestCase):
    def test_every_keyed_hand_in_is_answered_stored_once_through_restarts(self):
        folder = cleaned_folder(self)
        cluster = PgCluster(os.path.join(folder, "pg"))
        self.addCleanup(cluster.stop)
        server = Server(cluster.new_database(), "--rate-limit", "0", "--accept-unverified",
                        token=TOKEN)
        self.addCleanup(server.stop, 9)
        finals, progress = [], []
        clients = [threading.Thread(target=hand_in_through_outages,
                                    args=(server, f"c{t}", 150, finals, progress))
                   for t in range(6)]
        for client in clients:
            client.start()
        # The database is killed three times while hand-ins are being stored (pg_ctl's
        # immediate stop: commits in flight are kept or lost as in a crash).
        for outage in range(3):
            seen = len(progress)
            self.assertTrue(wait_until(lambda: len(progress) > seen + 30, timeout=60))
            cluster.stop()
            cluster.restart()
        for client in clients:
            client.join(timeout=120)
        # Whatever an outage did to the first answer, the same hand-in again hears 201,
        # never "duplicate" for its own result, and each is stored once.
        self.assertEqual(len(finals), 6 * 150)
        self.assertEqual({status for _, status in finals}, {201})
        rows = export_rows(server)
        self.assertEqual(sorted(r.split(",")[4] for r in rows),
                         sorted(name for name, _ in finals))


class TwoServersOnePostgres(unittest.TestCase):
    def test_concurrent_submissions_neither_lost_nor_doubled(self):
        with tempfile.TemporaryDirectory() as folder:
            cluster = PgCluster(os.path.join(folder, "pg"))
            try:
                database = cluster.new_database()
                servers = [Server(database, "--rate-limit", "0", "--accept-unverified",
                                  token=TOKEN) for _ in range(2)]
                for server in servers:
                    self.addCleanup(server.stop, 9)  # after a failure too
                shared = [real_result(2, n, "shared") for n in range(1, 31)]
                outcomes, lock = [], threading.Lock()

                def hand_in_all(t):
                    own = [real_result(2, n, f"own{t}") for n in range(1, 31)]
                    mine = []
                    for i, result in enumerate(shared[t:] + shared[:t]):
                        mine.append(("shared",) + servers[(i + t) % 2].submit(result))
                        mine.append(("own",) + servers[(i + t + 1) % 2].submit(own[i]))
                    with lock:
                        outcomes.extend(mine)

                threads = [threading.Thread(target=hand_in_all, args=(t,)) for t in range(8)]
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
                self.assertEqual(len(set(r.rsplit(",", 2)[0] for r in rows)), len(rows))

                # A ticket one server issued serves the other, and only once: two games from
                # it handed in to both at once, one is taken.
                ticket = servers[0].take_ticket()
                games = [make_replay(os.path.join(folder, f"shared{n}.swr"), "--seed",
                                     ticket["seed"], "--ticket", ticket["ticket"], "--ticks",
                                     100 + n) for n in range(2)]
                answers = [None, None]

                def hand_in_at(n):
                    answers[n] = servers[n].submit(hand_in(games[n], f"ticket{n}"))

                threads = [threading.Thread(target=hand_in_at, args=(n,)) for n in range(2)]
                for thread in threads:
                    thread.start()
                for thread in threads:
                    thread.join(timeout=60)
                outcomes = sorted((status, answer["verdict"], answer.get("standing"),
                                   answer["reason"].split(":")[0]) for status, answer in answers)
                self.assertEqual(outcomes, [(201, "ok", "live", ""),
                                            (422, "ticket", None, "used")])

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


class StalledPostgres(unittest.TestCase):
    def test_a_stopped_database_stalls_nothing_for_good(self):
        # Every process of PostgreSQL stopped (SIGSTOP): the server gives up on it within
        # --database-timeout (2 s here), and the pages that need no database answer throughout.
        folder = cleaned_folder(self)
        cluster = PgCluster(os.path.join(folder, "pg"))
        self.addCleanup(cluster.stop)
        self.addCleanup(cluster.resume)  # first: a stopped cluster does not stop
        server = Server(cluster.uri, "--rate-limit", "0", "--accept-unverified",
                        "--threads", "4", "--database-threads", "1",
                        "--database-timeout", "2")
        self.addCleanup(server.stop, 9)  # after a failure too
        self.assertEqual(server.submit(real_result(1, 1, "before"))[0], 201)

        def timed(method, path, body=None):
            started = time.monotonic()
            status, headers, text = server.request(method, path, body)
            return status, headers, text, time.monotonic() - started

        def submission_in_wait():
            """A submission waiting on the database in a thread of its own, once /healthz
            says that it holds the one place there, or tries the stalled database;
            (thread, [its status])."""
            for _ in range(10):  # a /healthz that came first took the place: again
                status = []
                thread = threading.Thread(target=lambda: status.append(
                    server.submit(real_result(1, 9, "waiting"))[0]))
                thread.start()
                self.assertEqual(timed("GET", "/submit")[0], 200)
                if wait_until(lambda: status or re.search("is taken|tries it", server.request(
                        "GET", "/healthz")[2]), timeout=5) and not status:
                    return thread, status
                thread.join(timeout=10)
            self.fail("no submission waited on the database")

        cluster.pause()
        status, _, page, _ = timed("GET", "/submit")
        self.assertEqual(status, 200)
        self.assertIn("<form", page)
        status, headers, _, took = timed("POST", "/api/results",
                                         json.dumps(real_result(1, 2, "during")))
        self.assertEqual((status, headers.get("Retry-After")), (503, "5"))
        self.assertLess(took, 2 + 1.5)
        status, _, _, took = timed("GET", "/healthz")
        self.assertEqual(status, 503)
        self.assertLess(took, 1 + 1.5)

        # The database missed its answers: one request at a time tries it, the others that
        # need it are refused at once, and those that do not are served.
        thread, waited = submission_in_wait()
        for path, body in (("/api/results", json.dumps(real_result(1, 3, "refused"))),
                           ("/healthz", None)):
            status, headers, text, took = timed("POST" if body else "GET", path, body)
            self.assertEqual((status, headers.get("Retry-After")), (503, "5"), path)
            self.assertLess(took, 1)
        self.assertIn("another request tries it", text)
        self.assertEqual(timed("GET", "/submit")[0], 200)
        self.assertEqual(server.request("GET", "/nothing")[0], 404)
        thread.join(timeout=10)
        self.assertEqual(waited, [503])

        cluster.resume()
        self.assertTrue(wait_until(lambda: server.request("GET", "/healthz")[0] == 200,
                                   timeout=10))
        self.assertEqual(server.submit(real_result(1, 4, "after"))[0], 201)

        # SIGTERM while a request waits on the stopped database: it is answered 503 within
        # the database's timeout, and the server ends well within its bound (11 s).
        cluster.pause()
        thread, waited = submission_in_wait()
        started = time.monotonic()
        self.assertEqual(server.stop(), 0)
        took = time.monotonic() - started
        thread.join(timeout=10)
        self.assertEqual(waited, [503])
        self.assertLess(took, 11)

if __name__ == "__main__":
    unittest.main(verbosity=2)
