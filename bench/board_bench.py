#!/usr/bin/env python3
"""sinkwin-ranking with a large board on SQLite (and with --postgres on PostgreSQL, a private
cluster), beside its own HTTP layer answering "hello" (ranking-hello) in the same run:
  - board page 1 and a deep page at 100 connections (wrk on loopback, p50 and p99);
  - handing in a result that lands at the bottom of the board, one at a time: the time until
    the answer (which carries the new entry's rank), on a small and on the large board;
  - with --replays (ranking_make_replays): 10-minute games (--replay-ticks) handed in with
    their replays one at a time, the answer's time beside a code-only hand-in's, and page 1 at
    100 connections meanwhile.
The boards are written straight into the database (the server makes the schema first), so
that a million entries take minutes rather than a million hand-ins.
Page 1 of the large board is measured in --rounds rounds, each one wrk on hello and one on
page 1, one after the other: the machine's noise shows in hello's figures of the same round.
  board_bench.py [--quick] [--entries N] [--small N] [--rounds N] [--postgres]
                 [--replays MAKE_REPLAYS] [--replay-ticks N] SERVER HELLO"""
import argparse
import http.client
import json
import os
import random
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "ranking"))
sys.path.insert(0, HERE)
from ranking_bench import start, stop, wrk  # noqa: E402
import ranking_lib  # noqa: E402
from ranking_lib import (PG_BIN, PgCluster, hand_in, make_replay, real_result,  # noqa: E402
                         score_code)

SERVER_ARGS = ["--listen", "127.0.0.1:0", "--rate-limit", "0", "--max-per-address", "1000",
               "--accept-unverified"]
SERVING = r"serving http://127\.0\.0\.1:(\d+)/"
LEVEL = 1
PSQL = os.path.join(PG_BIN, "psql")


def fill(server, path, entries, log):
    """A database at `path` whose level 1 holds `entries` code-only entries (scores from 10,000
    up, so that a real result of a few erased dialogs lands at the bottom)."""
    process, _ = start([server, *SERVER_ARGS, "--database", path], log, SERVING)
    stop(process)
    rng = random.Random(7316)
    db = sqlite3.connect(path)
    db.execute("PRAGMA temp_store = MEMORY")  # as the server has it: the tally's statement journal
    rows = []
    for n in range(entries):
        erased = rng.randint(50, 20000)
        score = 100 * rng.randint(2 * erased, 4 * erased)
        rows.append((LEVEL, score, erased, score_code(LEVEL, score, erased), f"p{n}",
                     1700000000 + n))
        if len(rows) == 100000:
            db.executemany("INSERT INTO results (level, score, erased, code, name, handed_in) "
                           "VALUES (?, ?, ?, ?, ?, ?)", rows)
            rows.clear()
    db.executemany("INSERT INTO results (level, score, erased, code, name, handed_in) "
                   "VALUES (?, ?, ?, ?, ?, ?)", rows)
    db.commit()
    db.close()


def fill_postgres(server, cluster, entries, log):
    """A new database of `cluster` whose level 1 holds `entries` code-only entries drawn as
    `fill` draws them (the same scores and codes, another sequence); its URI. The rows go in
    with one INSERT ... SELECT, the tally's trigger off meanwhile; the tally is then counted
    afresh as the schema's migration counts it from the entries it finds. A VACUUM ANALYZE
    then leaves the database as autovacuum would after a while."""
    uri = cluster.new_database()
    process, _ = start([server, *SERVER_ARGS, "--database", uri], log, SERVING)
    stop(process)
    script = f"""
\\set ON_ERROR_STOP on
SELECT setseed(0.7316);
BEGIN;
ALTER TABLE results DISABLE TRIGGER results_tally;
INSERT INTO results (level, score, erased, code, name, handed_in)
  SELECT {LEVEL}, score, erased, substr(md5('7316617' || {LEVEL} || score || erased), 1, 8),
         'p' || n, 1700000000 + n
  FROM (SELECT n, erased, 100 * (2 * erased + floor(random() * (2 * erased + 1))::int) AS score
        FROM (SELECT n, 50 + floor(random() * 19951)::int AS erased
              FROM generate_series(0, {entries - 1}) AS n) AS drawn) AS scored;
ALTER TABLE results ENABLE TRIGGER results_tally;
DELETE FROM board_tally;
INSERT INTO board_tally (level, span, prefix, stripe, entries)
  SELECT level, span, (score * 131072::bigint + erased) >> span, COALESCE(stripe, id % 8),
         COUNT(*)
  FROM results, tally_spans GROUP BY 1, 2, 3, 4;
COMMIT;
VACUUM ANALYZE;
"""
    subprocess.run([PSQL, "-q", "-X", "-d", uri, "-f", "-"], input=script, text=True, check=True,
                   capture_output=True)
    return uri


def board_total(port):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    connection.request("GET", f"/api/board?level={LEVEL}")
    total = json.loads(connection.getresponse().read())["total"]
    connection.close()
    return total


def bottom_hand_ins(port, count, prefix):
    """Hands in `count` results at the bottom of level 1 one after another; the median and
    the 90th percentile of the answer's time in ms, and the last rank given."""
    times = []
    rank = None
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    for n in range(count):
        body = json.dumps(real_result(LEVEL, 1 + n % 40, f"{prefix}{n}"))
        began = time.perf_counter()
        connection.request("POST", "/api/results", body, {"Content-Type": "application/json"})
        answer = connection.getresponse()
        data = json.loads(answer.read())
        times.append((time.perf_counter() - began) * 1000)
        if answer.status not in (200, 201):
            raise RuntimeError(f"hand-in answered {answer.status}: {data}")
        rank = data["rank"]
    connection.close()
    times.sort()
    return statistics.median(times), times[int(len(times) * 0.9)], rank


def timed_posts(port, bodies):
    """POSTs each JSON body to /api/results one after another; the answers' times in ms, sorted,
    and their statuses."""
    times, statuses = [], []
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    for body in bodies:
        began = time.perf_counter()
        connection.request("POST", "/api/results", body, {"Content-Type": "application/json"})
        answer = connection.getresponse()
        answer.read()
        times.append((time.perf_counter() - began) * 1000)
        statuses.append(answer.status)
    connection.close()
    return sorted(times), statuses


def replay_hand_ins(make_replays, port, url, count, seconds, folder, ticks):
    """Games of `ticks` ticks of 50 ms (12,000: 10 minutes) handed in with their replays, then
    the same number of code-only results, one at a time; then the replays again while wrk reads
    page 1."""
    ranking_lib.MAKE_REPLAYS = make_replays
    games = []
    for n in range(count):
        played = make_replay(os.path.join(folder, f"g{n}.swr"), "--level", 2, "--seed", 1000 + n,
                             "--ticks", ticks)
        games.append(json.dumps(hand_in(played, f"r{n}")))
    with_replay, statuses = timed_posts(port, games)
    if any(status != 201 for status in statuses):
        raise RuntimeError(f"replay hand-ins answered {statuses}")
    code_only, _ = timed_posts(port, [json.dumps(real_result(2, 1 + n, f"c{n}"))
                                      for n in range(count)])
    print(f"{'hand-in, %g-minute replay (median, p90)' % (ticks / 1200):44}{'':10}"
          f"{statistics.median(with_replay):9.2f}{with_replay[int(count * 0.9)]:9.2f}")
    print(f"{'hand-in, code only (median, p90)':44}{'':10}"
          f"{statistics.median(code_only):9.2f}{code_only[int(count * 0.9)]:9.2f}")
    # The same games again (each now answered "copied" after its replay is played through),
    # in a loop beside the page load.
    done = threading.Event()
    replayed = [0]

    def keep_handing_in():
        while not done.is_set():
            timed_posts(port, games)
            replayed[0] += len(games)

    feeder = threading.Thread(target=keep_handing_in)
    feeder.start()
    try:
        board = wrk(f"{url}/?level=2", seconds, 100)
    finally:
        done.set()
        feeder.join()
    print(f"{'board page 1 while replays are verified':44}{board['rps']:10.0f}"
          f"{board['p50']:9.2f}{board['p99']:9.2f}   ({replayed[0]} replays played meanwhile)")


def page_rounds(hello_url, url, rounds, seconds, size):
    """Page 1 of a board and hello, one after the other in each of `rounds` rounds."""
    for n in range(rounds):
        hello_get = wrk(f"{hello_url}/", seconds, 100)
        board = wrk(f"{url}/?level={LEVEL}", seconds, 100)
        print(f"{'round %d: hello, GET' % (n + 1):44}{hello_get['rps']:10.0f}"
              f"{hello_get['p50']:9.2f}{hello_get['p99']:9.2f}")
        print(f"{'round %d: board page 1, %d entries' % (n + 1, size):44}{board['rps']:10.0f}"
              f"{board['p50']:9.2f}{board['p99']:9.2f}   ({board['non2xx']} not 200)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="a short pass (CTest)")
    parser.add_argument("--entries", type=int, default=None, help="the large board's entries")
    parser.add_argument("--small", type=int, default=10000, help="the small board's entries")
    parser.add_argument("--rounds", type=int, default=None,
                        help="rounds of hello and page 1 on the large board (100 connections)")
    parser.add_argument("--postgres", action="store_true",
                        help="the boards on PostgreSQL too, after SQLite's")
    parser.add_argument("--only-postgres", action="store_true",
                        help="the boards on PostgreSQL only")
    parser.add_argument("--replays", help="ranking_make_replays, for the replay hand-ins")
    parser.add_argument("--replay-ticks", type=int, default=12000,
                        help="the replays' games in ticks of 50 ms (12000: 10 minutes)")
    parser.add_argument("server")
    parser.add_argument("hello")
    args = parser.parse_args()
    entries = args.entries or (20000 if args.quick else 1000000)
    small = min(args.small, entries)
    seconds = 1 if args.quick else 10
    rounds = args.rounds or (1 if args.quick else 3)
    hand_ins = 20 if args.quick else 200
    databases = ([] if args.only_postgres else ["SQLite"]) + \
        (["PostgreSQL"] if args.postgres or args.only_postgres else [])

    work = tempfile.TemporaryDirectory()
    hello, hello_port = start([args.hello, "0"], os.path.join(work.name, "hello.log"),
                              r"port (\d+)")
    hello_url = f"http://127.0.0.1:{hello_port}"
    cluster = None
    try:
        print(f"{'':44}{'req/s':>10}{'p50 ms':>9}{'p99 ms':>9}")
        for database in databases:
            if database == "PostgreSQL":
                cluster = PgCluster(os.path.join(work.name, "pg"))
            for size in (small, entries):
                log = os.path.join(work.name, f"fill-{database}-{size}.log")
                began = time.monotonic()
                if database == "PostgreSQL":
                    location = fill_postgres(args.server, cluster, size, log)
                else:
                    location = os.path.join(work.name, f"board{size}.sqlite")
                    fill(args.server, location, size, log)
                filled = time.monotonic() - began
                server, port = start([args.server, *SERVER_ARGS, "--database", location],
                                     os.path.join(work.name, f"board-{database}-{size}.log"),
                                     SERVING)
                url = f"http://127.0.0.1:{port}"
                try:
                    if board_total(port) != size:
                        raise RuntimeError(f"the board counts {board_total(port)} entries, "
                                           f"not the {size} written")
                    median, p90, rank = bottom_hand_ins(port, hand_ins, f"b{size}-")
                    print(f"{'%s, %d entries:' % (database, size):44}"
                          f"   (board filled in {filled:.0f} s)")
                    print(f"{'hand-in at the bottom':44}{'':10}{median:9.2f}"
                          f"{'':9}   (p90 {p90:.2f} ms, rank {rank})")
                    if size == entries:
                        page_rounds(hello_url, url, rounds, seconds, size)
                    pages = (size // 50,) if size == entries else (1, size // 50)
                    for page in pages:
                        board = wrk(f"{url}/?level={LEVEL}&page={page}", seconds, 100)
                        print(f"{'board page %d, %d entries' % (page, size):44}"
                              f"{board['rps']:10.0f}{board['p50']:9.2f}{board['p99']:9.2f}"
                              f"   ({board['non2xx']} not 200)")
                    if args.replays and size == entries and database == databases[0]:
                        replay_hand_ins(args.replays, port, url, 5 if args.quick else 40,
                                        seconds, work.name, args.replay_ticks)
                finally:
                    stop(server)
    finally:
        stop(hello)
        if cluster:
            cluster.stop()


if __name__ == "__main__":
    main()
