#!/usr/bin/env python3
"""sinkwin-ranking on SQLite when the disk lets it down, on small filesystems the test mounts in
a mount namespace of its own (so it runs as root, or is skipped):
  - an ext4 volume that fails mid-run as a dying disk or a power cut does (FS_IOC_SHUTDOWN
    without flushing its journal: whatever was not synced is gone) keeps every result that
    was answered 201, counted after mounting it again;
  - a full volume answers 503, never 201, and takes results again once room is freed, without
    a restart."""
import fcntl
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ranking_lib import Server, real_result, wait_until  # noqa: E402

TOKEN = "keeper-token-for-tests"
SKIP = 77  # CTest's SKIP_RETURN_CODE for this test
IN_NAMESPACE = "SINKWIN_DURABILITY_NAMESPACE"

# _IOR('X', 125, __u32): shuts a filesystem down; flag 2 drops the journal unflushed.
FS_IOC_SHUTDOWN = 0x8004587D
SHUTDOWN_NOLOGFLUSH = 2


def run(*command):
    subprocess.run(command, check=True, capture_output=True, text=True)


def tmpfs(test, size):
    """A new folder with a tmpfs of `size` mounted on it, gone after `test`."""
    folder = tempfile.mkdtemp()
    test.addCleanup(os.rmdir, folder)
    run("mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder)
    test.addCleanup(run, "umount", "-l", folder)
    return folder


def stored_names(server):
    """The names on the board, from the keepers' export."""
    status, _, body = server.request("GET", "/api/export",
                                     headers={"Authorization": "Bearer " + TOKEN})
    assert status == 200, status
    return {line.split(",")[4] for line in body.splitlines()[1:]}


def hand_in_until_stopped(server, prefix, acknowledged, late, failing, failed, stop):
    """New results on one connection until `stop`; adds the names answered 201 before
    `failing` was set to `acknowledged`, and to `late` the status of each sent after `failed`
    was set."""
    connection = server.connection(timeout=20)
    n = 0
    try:
        while not stop.is_set():
            n += 1
            name = f"{prefix}-{n}"
            after = failed.is_set()
            status, _ = server.submit(real_result(1 + n % 5, 1 + n % 20, name), connection)
            if after:
                late.append(status)
            if status == 201 and not failing.is_set():
                acknowledged.append(name)
    finally:
        connection.close()


class FailingDisk(unittest.TestCase):
    def test_a_volume_that_fails_mid_run_keeps_every_201(self):
        if True:
            folder = tmpfs(self, "64m")
            image, volume = os.path.join(folder, "disk.img"), os.path.join(folder, "volume")
            run("truncate", "-s", "32M", image)
            run("mkfs.ext4", "-q", image)
            os.mkdir(volume)
            run("mount", "-o", "loop", image, volume)
            database = os.path.join(volume, "r.sqlite")
            server = Server(database, "--rate-limit", "0", "--accept-unverified")
            self.addCleanup(server.stop, 9)
            acknowledged, late = [], []
            failing, failed, stop = threading.Event(), threading.Event(), threading.Event()
            clients = [threading.Thread(target=hand_in_until_stopped,
                                        args=(server, f"c{t}", acknowledged, late, failing,
                                              failed, stop))
                       for t in range(8)]
            for client in clients:
                client.start()
            busy = wait_until(lambda: len(acknowledged) > 300, timeout=60)
            # A sync that runs while the volume is being shut down may still return success for
            # data the shutdown then drops, which no real disk failing or power cut does: what
            # counts is what was answered 201 before the failure began.
            failing.set()
            descriptor = os.open(volume, os.O_RDONLY)
            try:
                fcntl.ioctl(descriptor, FS_IOC_SHUTDOWN, struct.pack("I", SHUTDOWN_NOLOGFLUSH))
            finally:
                os.close(descriptor)
            failed.set()
            # The clients go on until the server has refused a good many after the failure.
            refusing = wait_until(lambda: late.count(503) > 50, timeout=60)
            stop.set()
            for client in clients:
                client.join(timeout=30)
            server.stop()
            self.assertTrue(busy, f"only {len(acknowledged)} results stored in 60 s")
            # Nothing handed in after the failure is answered 201.
            self.assertTrue(refusing, f"after the failure: {late[:20]}")
            self.assertEqual(set(late), {503})

            run("umount", volume)
            run("mount", "-o", "loop", image, volume)
            self.addCleanup(run, "umount", volume)
            again = Server(database, token=TOKEN)
            try:
                stored = stored_names(again)
            finally:
                again.stop()
            lost = set(acknowledged) - stored
            self.assertEqual(lost, set(), f"{len(lost)} of {len(acknowledged)} answered 201 lost")


class FullDisk(unittest.TestCase):
    def test_a_full_volume_refuses_then_recovers_without_a_restart(self):
        if True:
            folder = tmpfs(self, "3m")
            filler = os.path.join(folder, "filler")
            with open(filler, "wb") as f:
                f.write(b"\0" * (2 * 1024 * 1024))
            server = Server(os.path.join(folder, "r.sqlite"), "--rate-limit", "0",
                            "--accept-unverified", token=TOKEN)
            self.addCleanup(server.stop, 9)
            acknowledged, n = [], 0

            def hand_in():
                nonlocal n
                n += 1
                name = f"full-{n}"
                status, _ = server.submit(real_result(1 + n % 5, 1 + n % 20, name))
                if status == 201:
                    acknowledged.append(name)
                return status

            statuses = [hand_in() for _ in range(20)]
            while statuses[-1] == 201 and n < 50000:
                statuses.append(hand_in())
            self.assertEqual(statuses[-1], 503, statuses[-5:])
            self.assertGreater(len(acknowledged), 20)
            # What room its checkpoint gave back is taken as well: while the volume is full,
            # every hand-in is refused, and the pages still answer.
            topping = os.open(filler + "2", os.O_WRONLY | os.O_CREAT)
            try:
                while os.write(topping, b"\0" * 4096) > 0:
                    pass
            except OSError:
                pass
            finally:
                os.close(topping)
            self.assertEqual([hand_in() for _ in range(10)], [503] * 10)
            self.assertEqual(server.request("GET", "/?level=1")[0], 200)

            os.remove(filler)
            os.remove(filler + "2")
            self.assertEqual([hand_in() for _ in range(200)], [201] * 200)
            self.assertEqual(set(acknowledged) - stored_names(server), set())
            self.assertEqual(server.stop(), 0)


def main():
    if os.geteuid() != 0 or not shutil.which("unshare") or not shutil.which("mkfs.ext4"):
        print("skipped: needs root, unshare and mkfs.ext4 to mount small filesystems")
        sys.exit(SKIP)
    if not os.environ.get(IN_NAMESPACE):
        probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                               capture_output=True, text=True)
        if probe.returncode != 0:
            print(f"skipped: no mount namespace here: {probe.stderr.strip()}")
            sys.exit(SKIP)
        # Mounts made in a private mount namespace vanish with it, whatever happens here.
        os.environ[IN_NAMESPACE] = "1"
        os.execvp("unshare", ["unshare", "--mount", "--propagation", "private",
                              sys.executable, *sys.argv])
    unittest.main()


if __name__ == "__main__":
    main()
