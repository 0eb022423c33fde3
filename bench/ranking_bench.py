#!/usr/bin/env python3
"""sinkwin-ranking under load with wrk on loopback, beside its own HTTP layer answering "hello"
(ranking-hello) in the same run:
  - results verified and stored per second, on SQLite and on PostgreSQL (a private cluster,
    fsync on), against the hello handler's POSTs per second at the same concurrency;
  - the board page's latency (p50, p99) at 100 connections, against hello's;
  - the server's memory (RSS) over a long mixed load.
  ranking_bench.py [--quick] [--soak SECONDS] SERVER HELLO"""
import argparse
import json
import os
import re
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "ranking"))
from ranking_lib import PG_BIN, PgCluster, http_answers, real_result, wait_ready  # noqa: E402

WRK_THREADS = 2


def start(command, log_path, pattern):
    """Starts a server that logs `pattern` (its port as the group) once it listens; returns
    the process and the port when it answers HTTP there."""
    with open(log_path, "w") as log:
        process = subprocess.Popen(command, stdout=log, stderr=log)
    port = None

    def answers():
        nonlocal port
        if port is None:
            with open(log_path, errors="replace") as f:
                match = re.search(pattern, f.read())
            port = int(match.group(1)) if match else None
        return port is not None and http_answers(port)

    try:
        wait_ready(os.path.basename(command[0]), log_path, 30, answers, process)
    except Exception:
        process.kill()
        process.wait()
        raise
    return process, port


def stop(process):
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=30)


def wrk(url, seconds, connections, *script):
    """wrk's figures; `script` is a Lua file and its arguments."""
    script_options = ["-s", script[0]] if script else []
    script_args = ["--", *script[1:]] if script else []
    out = subprocess.run(["wrk", "-t", str(WRK_THREADS), "-c", str(connections),
                          "-d", f"{seconds}s", "--latency", *script_options, url, *script_args],
                         check=True, capture_output=True, text=True).stdout
    figures = {"rps": float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))}
    for percentile in ("50", "99"):
        match = re.search(rf"\s{percentile}%\s+([\d.]+)(us|ms|s)\b", out)
        value, unit = float(match.group(1)), match.group(2)
        figures["p" + percentile] = value * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    figures["non2xx"] = int(errors.group(1)) if errors else 0
    return figures


def stored(database):
    """The results that `database` holds, counted there: the board's pages are a view kept a
    second and renewed behind their readers, a count not yet changed right after a load."""
    if database.startswith("postgresql:"):
        count = subprocess.run([os.path.join(PG_BIN, "psql"), "-X", "-At", "-d", database,
                                "-c", "SELECT count(*) FROM results"],
                               check=True, capture_output=True, text=True)
        return int(count.stdout)
    with sqlite3.connect(f"file:{database}?mode=ro", uri=True) as connection:
        return connection.execute("SELECT count(*) FROM results").fetchone()[0]


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def write_results(path, count):
    with open(path, "w") as f:
        for n in range(count):
            f.write(json.dumps(real_result(1 + n % 5, 1 + (n // 5) % 1000, f"b{n}")) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="a short pass (CTest)")
    parser.add_argument("--soak", type=int, default=None, help="seconds of mixed load for memory")
    parser.add_argument("server")
    parser.add_argument("hello")
    args = parser.parse_args()
    seconds = 1 if args.quick else 10
    soak = args.soak if args.soak is not None else (2 if args.quick else 60)
    connections = 32

    work = tempfile.TemporaryDirectory()
    results = os.path.join(work.name, "results.jsonl")
    write_results(results, 20000 if args.quick else 400000)
    submit = [os.path.join(HERE, "ranking_submit.lua"), results, str(WRK_THREADS)]
    # The results are code-only (the storage path is measured, not the replay check, which
    # bench_replaycheck times): a board that takes them.
    server_args = ["--listen", "127.0.0.1:0", "--rate-limit", "0", "--max-per-address", "1000",
                   "--accept-unverified"]
    serving = r"serving http://127\.0\.0\.1:(\d+)/"

    hello, hello_port = start([args.hello, "0"], os.path.join(work.name, "hello.log"),
                              r"port (\d+)")
    hello_url = f"http://127.0.0.1:{hello_port}"
    cluster = PgCluster(os.path.join(work.name, "pg"))
    try:
        print(f"{'':34}{'req/s':>10}{'p50 ms':>9}{'p99 ms':>9}")
        hello_post = wrk(hello_url + "/", seconds, connections, *submit)
        print(f"{'hello, POST, %d conn.' % connections:34}{hello_post['rps']:10.0f}"
              f"{hello_post['p50']:9.2f}{hello_post['p99']:9.2f}")
        for name, database in (("SQLite", os.path.join(work.name, "r.sqlite")),
                               ("PostgreSQL", cluster.new_database())):
            server, port = start([args.server, *server_args, "--database", database],
                                 os.path.join(work.name, name + ".log"), serving)
            url = f"http://127.0.0.1:{port}"
            try:
                before = stored(database)
                figures = wrk(url + "/api/results", seconds, connections, *submit)
                per_second = (stored(database) - before) / seconds
                print(f"{'stored results, %s' % name:34}{per_second:10.0f}{figures['p50']:9.2f}"
                      f"{figures['p99']:9.2f}   ({hello_post['rps'] / max(per_second, 1):.1f}x "
                      f"the hello request, {figures['non2xx']} not stored)")
                if name == "SQLite":
                    board = wrk(url + "/?level=1", seconds, 100)
                    hello_get = wrk(hello_url + "/", seconds, 100)
                    print(f"{'hello, GET, 100 conn.':34}{hello_get['rps']:10.0f}"
                          f"{hello_get['p50']:9.2f}{hello_get['p99']:9.2f}")
                    print(f"{'board page 1 (%d entries), 100 conn.' % stored(database):34}"
                          f"{board['rps']:10.0f}{board['p50']:9.2f}{board['p99']:9.2f}")
                    soak_memory(url, server.pid, soak, submit)
            finally:
                stop(server)
    finally:
        cluster.stop()
        stop(hello)


def soak_memory(url, pid, seconds, submit):
    """Submissions and board pages at once for `seconds`; RSS sampled ten times."""
    samples = [rss_kib(pid)]
    loads = [threading.Thread(target=wrk, args=(url + "/api/results", seconds, 8, *submit)),
             threading.Thread(target=wrk, args=(url + "/?level=2", seconds, 32))]
    for load in loads:
        load.start()
    for _ in range(10):
        time.sleep(seconds / 10)
        samples.append(rss_kib(pid))
    for load in loads:
        load.join()
    print(f"memory over {seconds} s of mixed load (RSS MiB, every {seconds / 10:g} s): " +
          " ".join(f"{kib / 1024:.1f}" for kib in samples))


if __name__ == "__main__":
    main()
