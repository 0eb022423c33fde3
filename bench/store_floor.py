#!/usr/bin/env python3
"""What storing one result costs in the databases alone, without sinkwin-ranking in between: the
statements a code-only hand-in runs (the insert, whose triggers keep the tally, then the count of
better entries and of equal ones before it, as SqlStore::addIn has them; their text is read from
ranking/StoreStatements.cpp), at the server's durability, on a schema the server makes itself:
  - SQLite: one writer (this process, the sqlite3 module), WAL, synchronous=FULL, groups of
    --group results a transaction; beside it the same loop with trivial statements, which is
    the module's own cost;
  - PostgreSQL: pgbench on a private cluster (fsync on, synchronous_commit on), prepared
    statements, a transaction a result at 32 clients, groups of --group at 32 and at 4 clients
    (4: the server's group writers), and groups of --group sent in one round trip (pipeline
    mode, the three statements folded into one) at 4 clients.
Results a second, and CPU a result: this process's for SQLite, the cluster's processes' and
pgbench's for PostgreSQL.
  store_floor.py [--quick] [--seconds N] [--group N] SERVER"""
import argparse
import os
import re
import resource
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "ranking"))
sys.path.insert(0, HERE)
from ranking_bench import start, stop  # noqa: E402
from ranking_lib import PG_BIN, PgCluster, score_code  # noqa: E402

SERVER_ARGS = ["--listen", "127.0.0.1:0", "--rate-limit", "0"]
SERVING = r"serving http://127\.0\.0\.1:(\d+)/"
TICK = os.sysconf("SC_CLK_TCK")

# Positions in StoreStatements::Id.
INSERT, COUNT_BETTER, COUNT_TIED_BEFORE = 0, 4, 5


def statements():
    """The texts of StoreStatements.cpp's table, in the order of its ids."""
    with open(os.path.join(HERE, "..", "ranking", "StoreStatements.cpp")) as f:
        source = f.read()
    table = source[source.index("kText[kCount] = {"):]
    table = re.sub(r"//[^\n]*", "", table[:table.index("\n};")])
    texts, current = [], ""
    for token in re.findall(r'"(?:[^"\\]|\\.)*"|,', table[table.index("{") + 1:]):
        if token == ",":
            texts.append(current)
            current = ""
        else:
            current += token[1:-1]
    return texts


def results(count, seed):
    """Results like the games bench/ranking_bench.py hands in, each under a name of its own."""
    for n in range(count):
        level, erased = 1 + n % 5, 1 + (n * 7919 + seed) % 1000
        score = 200 * level * erased
        yield level, score, erased, score_code(level, score, erased), f"f{seed}-{n}"


def sqlite_floor(server, folder, seconds, group, texts):
    path = os.path.join(folder, "floor.sqlite")
    process, _ = start([server, *SERVER_ARGS, "--database", path],
                       os.path.join(folder, "sqlite-server.log"), SERVING)
    stop(process)
    db = sqlite3.connect(path, isolation_level=None)
    # As SqliteStore::connect has them.
    for pragma in ("journal_mode = WAL", "synchronous = FULL", "temp_store = MEMORY",
                   "wal_autocheckpoint = 8000"):
        db.execute("PRAGMA " + pragma)
    insert, better, tied = (texts[i].replace("$", "?")
                            for i in (INSERT, COUNT_BETTER, COUNT_TIED_BEFORE))

    def run(store):
        feed = results(10**9, 1)
        stored, started, cpu = 0, time.monotonic(), time.process_time()
        while time.monotonic() - started < seconds:
            db.execute("BEGIN IMMEDIATE")
            for _ in range(group):
                stored += store(next(feed))
            db.execute("COMMIT")
        return stored, time.monotonic() - started, time.process_time() - cpu

    def store(result):
        level, score, erased, code, name = result
        row = db.execute(insert, (level, score, erased, code, name, 1700000000, "unverified",
                                  None, None, None)).fetchone()
        db.execute(better, (level, score, erased)).fetchone()
        db.execute(tied, (level, score, erased, row[0])).fetchone()
        return 1

    def trivial(result):
        for _ in range(3):
            db.execute("SELECT ?1", (result[0],)).fetchone()
        return 1

    stored, wall, cpu = run(store)
    print(f"{'SQLite, groups of %d, 1 writer' % group:52}{stored / wall:10.0f}"
          f"{cpu / stored * 1e6:10.1f}")
    count = db.execute("SELECT COUNT(*) FROM results").fetchone()[0]
    if count != stored:
        raise SystemExit(f"store_floor.py: {stored} results stored, the board holds {count}")
    done, wall, cpu = run(trivial)
    print(f"{'  the module alone (3 x SELECT ?1)':52}{done / wall:10.0f}{cpu / done * 1e6:10.1f}")
    db.close()


def cluster_cpu(folder):
    """CPU seconds of the cluster's processes so far: the postmaster's own and its ended
    children's, and its live children's."""
    with open(os.path.join(folder, "data", "postmaster.pid")) as f:
        postmaster = f.readline().strip()
    total = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if pid == postmaster:
            total += sum(int(v) for v in fields[11:15])  # utime stime cutime cstime
        elif fields[1] == postmaster:
            total += int(fields[11]) + int(fields[12])
    return total / TICK


def pg_script(texts, group, pipelined):
    """A pgbench script: one transaction of `group` results."""
    values = {"$1": ":level", "$2": ":score", "$3": ":erased"}
    insert = re.sub(r"\$\d+", lambda m: {**values, "$4": ":code", "$5": ":name",
                                         "$6": "1700000000", "$7": "'unverified'"}.get(
        m.group(0), "NULL"), texts[INSERT])
    better = re.sub(r"\$\d", lambda m: values[m.group(0)], texts[COUNT_BETTER])
    tied = re.sub(r"\$\d", lambda m: {**values, "$4": ":id"}[m.group(0)], texts[COUNT_TIED_BEFORE])

    def draw(k):
        # In board order (level, then best first), as SqlStore::addGroup writes a group: two
        # groups that lock the tally's rows in one order never wait for each other in a circle.
        level = 1 + k * 5 // group if group > 1 else "random(1, 5)"
        slots = [j for j in range(group) if 1 + j * 5 // group == level] if group > 1 else [k]
        j, m = slots.index(k), len(slots)
        return (f"\\set level {level}\n"
                f"\\set erased random({1000 - (j + 1) * 1000 // m + 1}, {1000 - j * 1000 // m})\n"
                "\\set score 200 * :level * :erased\n\\set name random(1, 1000000000000)\n")
    if pipelined:
        # The new id goes from the insert to the count in the statement itself. Neither count
        # sees the insert (one snapshot), and neither needs to: both count other entries.
        folded = (f"WITH ins AS ({insert}) SELECT ins.id, ({better}), "
                  f"({tied.replace(':id', 'ins.id')}) FROM ins;\n")
        return ("\\startpipeline\nBEGIN;\n" + "".join(draw(k) + folded for k in range(group)) +
                "COMMIT;\n\\endpipeline\n")
    one = f"{insert} \\gset\n{better};\n{tied};\n"
    return "BEGIN;\n" + "".join(draw(k) + one for k in range(group)) + "COMMIT;\n"


def pg_floor(server, folder, seconds, group, texts):
    cluster_dir = os.path.join(folder, "pg")
    cluster = PgCluster(cluster_dir)
    try:
        for n, (name, clients, size, pipelined) in enumerate((
                ("a transaction a result", 32, 1, False),
                (f"groups of {group}", 32, group, False),
                (f"groups of {group}", 4, group, False),
                (f"groups of {group}, one round trip", 4, group, True))):
            uri = cluster.new_database()
            process, _ = start([server, *SERVER_ARGS, "--database", uri],
                               os.path.join(folder, f"pg-server{n}.log"), SERVING)
            stop(process)
            script = os.path.join(folder, f"floor{n}.sql")
            with open(script, "w") as f:
                f.write(pg_script(texts, size, pipelined))
            before, own = cluster_cpu(cluster_dir), resource.getrusage(resource.RUSAGE_CHILDREN)
            run = subprocess.run([os.path.join(PG_BIN, "pgbench"), "-n", "-M", "prepared",
                                  "-c", str(clients), "-j", "2", "-T", str(seconds),
                                  "-D", f"code={score_code(1, 200, 1)}", "-f", script, uri],
                                 capture_output=True, text=True)
            if run.returncode != 0 or "aborted" in run.stderr:
                raise SystemExit(f"pgbench failed: {run.stderr.strip()[-2000:]}")
            out = run.stdout
            used = resource.getrusage(resource.RUSAGE_CHILDREN)
            time.sleep(0.2)  # the backends' ends reaped by the postmaster
            database = cluster_cpu(cluster_dir) - before
            client = used.ru_utime + used.ru_stime - own.ru_utime - own.ru_stime
            done = int(re.search(r"number of transactions actually processed: (\d+)",
                                 out).group(1)) * size
            tps = float(re.search(r"tps = ([\d.]+)", out).group(1))
            print(f"{'PostgreSQL, %s, %d clients' % (name, clients):52}{tps * size:10.0f}"
                  f"{database / done * 1e6:10.1f}{client / done * 1e6:10.1f}")
    finally:
        cluster.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true", help="a short pass (a second a case)")
    parser.add_argument("--seconds", type=int, default=10, help="length of each case")
    parser.add_argument("--group", type=int, default=14, help="results a transaction")
    parser.add_argument("server", help="sinkwin-ranking, which makes the schema")
    args = parser.parse_args()
    seconds = 1 if args.quick else args.seconds
    texts = statements()
    with tempfile.TemporaryDirectory() as folder:
        print(f"{'':52}{'results/s':>10}{'CPU us':>10}{'client us':>10}  (a result)")
        sqlite_floor(args.server, folder, seconds, args.group, texts)
        pg_floor(args.server, folder, seconds, args.group, texts)


if __name__ == "__main__":
    main()
