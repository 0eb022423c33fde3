#!/usr/bin/python3
"""Pointer and keyboard input for the KDE desktop of desktop.sh, given to kwin itself as the
devices of a player would: through kwin's fake-input Wayland protocol (org_kde_kwin_fake_input),
so kwin routes it to whatever is under the pointer or has the focus (plasmashell's panel and
menus, XWayland's windows), where xdotool's input never leaves XWayland.

Usage: kwin_input.py ACTION...   with ACTION one of
    move X Y        the pointer to the screen point X, Y
    click BUTTON    press and release a button: left, right or middle
    key NAME        press and release a key: a letter, up, down, left, right, enter, escape,
                    space
    hold            keeps the input device until the script is terminated
Runs the actions in order, waits until kwin has taken them all, and fails (status 1, a line on
stderr) when kwin refuses the protocol or reports an error.

Each run is an input device of its own, plugged in for the run. kwin's seat has a pointer and a
keyboard only while some device has them, and a program learns of a new one only after a
while: the clicks of a device that has just come are lost. desktop.sh therefore keeps one
device plugged in for the whole desktop ("hold", which prints "holding" once kwin has it). The compositor is $WAYLAND_DISPLAY
(an absolute path, or a name in $XDG_RUNTIME_DIR); kwin offers the protocol to any client only
when it runs with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1, as desktop.sh starts it, and even then
only to a client whose program it can see (/proc/PID/exe), which it cannot for another user's
process: run as root, this script becomes the compositor's user (the socket's owner) first.
kwin also wants to trust the program behind the client, which it reads: hence Debian's python3
above, not a python that PATH may find first in a folder of root's that the user cannot read.
"""
import ctypes
import os
import signal
import socket
import struct
import sys

BUTTONS = {"left": 0x110, "right": 0x111, "middle": 0x112}  # linux/input-event-codes.h
KEYS = {"escape": 1, "enter": 28, "space": 57, "up": 103, "left": 105, "right": 106, "down": 108}
KEYS.update(zip("qwertyuiop", range(16, 26)))
KEYS.update(zip("asdfghjkl", range(30, 39)))
KEYS.update(zip("zxcvbnm", range(44, 51)))

DISPLAY_ID, REGISTRY_ID = 1, 2
# Requests: wl_display.sync 0, get_registry 1; wl_registry.bind 0; org_kde_kwin_fake_input:
# authenticate 0, button 2, pointer_motion_absolute 9 (version 3), keyboard_key 10 (version 4).
FAKE_INPUT_VERSION = 4


def fail(message):
    print(f"kwin_input: {message}", file=sys.stderr)
    sys.exit(1)


def wl_string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def wl_fixed(value):
    return struct.pack("<i", round(value * 256))


class Connection:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.buffer = b""
        self.last_id = REGISTRY_ID  # new objects take the next ids in order, as the protocol wants

    def new_id(self):
        self.last_id += 1
        return self.last_id

    def send(self, object_id, opcode, payload=b""):
        header = struct.pack("<II", object_id, ((8 + len(payload)) << 16) | opcode)
        self.sock.sendall(header + payload)

    def events(self):
        """Yields (object id, opcode, payload) of each event as it comes."""
        while True:
            while len(self.buffer) >= 8:
                object_id, word = struct.unpack_from("<II", self.buffer)
                size = word >> 16
                if len(self.buffer) < size:
                    break
                payload = self.buffer[8:size]
                self.buffer = self.buffer[size:]
                yield object_id, word & 0xFFFF, payload
            chunk = self.sock.recv(65536)
            if not chunk:
                fail("kwin closed the connection")
            self.buffer += chunk

    def roundtrip(self, on_event=None):
        """Sends wl_display.sync and handles events until its callback is done."""
        callback = self.new_id()
        self.send(DISPLAY_ID, 0, struct.pack("<I", callback))
        for object_id, opcode, payload in self.events():
            if object_id == DISPLAY_ID and opcode == 0:  # wl_display.error
                _, code = struct.unpack_from("<II", payload)
                length = struct.unpack_from("<I", payload, 8)[0]
                fail(f"kwin reports error {code}: {payload[12:12 + length - 1].decode()}")
            if object_id == callback and opcode == 0:  # wl_callback.done
                return
            if on_event:
                on_event(object_id, opcode, payload)


def globals_of(connection):
    found = {}

    def on_event(object_id, opcode, payload):
        if object_id == REGISTRY_ID and opcode == 0:  # wl_registry.global
            name, length = struct.unpack_from("<II", payload)
            interface = payload[8:8 + length - 1].decode()
            version = struct.unpack_from("<I", payload, 8 + length + (-length % 4))[0]
            found[interface] = (name, version)

    connection.send(DISPLAY_ID, 1, struct.pack("<I", REGISTRY_ID))
    connection.roundtrip(on_event)
    return found


def main(arguments):
    actions = []
    i = 0
    while i < len(arguments):
        what = arguments[i]
        if what == "move" and i + 2 < len(arguments):
            actions.append((9, wl_fixed(float(arguments[i + 1])) + wl_fixed(float(arguments[i + 2]))))
            i += 3
        elif what == "click" and i + 1 < len(arguments) and arguments[i + 1] in BUTTONS:
            button = BUTTONS[arguments[i + 1]]
            actions += [(2, struct.pack("<II", button, 1)), (2, struct.pack("<II", button, 0))]
            i += 2
        elif what == "hold":
            actions.append(None)
            i += 1
        elif what == "key" and i + 1 < len(arguments) and arguments[i + 1] in KEYS:
            key = KEYS[arguments[i + 1]]
            actions += [(10, struct.pack("<II", key, 1)), (10, struct.pack("<II", key, 0))]
            i += 2
        else:
            print(__doc__, file=sys.stderr)
            sys.exit(2)

    display = os.environ.get("WAYLAND_DISPLAY", "")
    if not display:
        fail("WAYLAND_DISPLAY is not set")
    if not display.startswith("/"):
        display = os.path.join(os.environ.get("XDG_RUNTIME_DIR", ""), display)
    owner = os.stat(display)
    if os.geteuid() == 0 and owner.st_uid != 0:
        os.setgroups([])
        os.setgid(owner.st_gid)
        os.setuid(owner.st_uid)
        # A process that has changed its user hides /proc/PID/exe from that user unless it
        # says otherwise (prctl PR_SET_DUMPABLE).
        if ctypes.CDLL(None, use_errno=True).prctl(4, 1, 0, 0, 0) != 0:
            fail(f"prctl(PR_SET_DUMPABLE) failed: {os.strerror(ctypes.get_errno())}")
    try:
        connection = Connection(display)
    except OSError as error:
        fail(f"cannot connect to {display}: {error}")

    offered = globals_of(connection)
    if "org_kde_kwin_fake_input" not in offered:
        fail("kwin does not offer org_kde_kwin_fake_input to this client")
    name, version = offered["org_kde_kwin_fake_input"]
    if version < FAKE_INPUT_VERSION:
        fail(f"kwin offers org_kde_kwin_fake_input version {version}, not {FAKE_INPUT_VERSION}")
    fake_input = connection.new_id()
    connection.send(REGISTRY_ID, 0, struct.pack("<I", name) + wl_string("org_kde_kwin_fake_input")
                    + struct.pack("<II", FAKE_INPUT_VERSION, fake_input))
    connection.send(fake_input, 0, wl_string("sinkwin e2e") + wl_string("plays the game"))
    connection.roundtrip()
    for action in actions:
        if action is None:
            print("holding", flush=True)
            signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
            for _ in connection.events():
                pass
        opcode, payload = action
        connection.send(fake_input, opcode, payload)
        # One at a time, as a hand would: kwin has handled each before the next comes.
        connection.roundtrip()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
