#!/usr/bin/python3
"""Second launches of the real program while it runs hidden in the tray: every
launch brings the window back and ends with code 0, whatever its folder and
arguments, without a display, past a crowd of idle connections, and after the
single-instance files were removed. A launch writes nothing of the running
instance's and creates no data folder of its own."""

import json
import os
import resource
import shutil
import socket
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from desktop_session import request_close, visible_windows, wait_for  # noqa: E402

FD_LIMIT = 1024


def limited_descriptors():
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    limit = FD_LIMIT if hard == resource.RLIM_INFINITY else min(FD_LIMIT, hard)
    resource.setrlimit(resource.RLIMIT_NOFILE, (limit, hard))


class RunningProgram:
    """The first instance, started in a home of its own and hidden at once."""

    def __init__(self, program, product, runtime, home):
        self.program, self.product = program, product
        self.env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                        XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8")
        self.stderr = open(os.path.join(home, "stderr.txt"), "w+")
        self.process = subprocess.Popen([program], env=self.env, stderr=self.stderr,
                                        preexec_fn=limited_descriptors)
        self.windows = wait_for("the main window", lambda: visible_windows(product))
        self.hide()

    def hide(self):
        request_close(self.windows[0])
        wait_for("the window to hide", lambda: not visible_windows(self.product))

    def second_launch(self, what, arguments=(), cwd=None, env=None):
        """A second launch ends with code 0 and brings the hidden window back."""
        print(f"second launch: {what}", flush=True)
        launched = subprocess.run([self.program.encode(), *arguments], cwd=cwd,
                                  env=env or self.env, timeout=30, capture_output=True)
        assert launched.returncode == 0, (what, launched.returncode, launched.stderr)
        wait_for(f"{what} to show the window", lambda: visible_windows(self.product) == self.windows)
        assert self.process.poll() is None, f"{what}: the running instance ended"
        self.hide()

    def errors(self):
        self.stderr.seek(0)
        return self.stderr.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=30)


def idle_connections(path, count):
    """Connections that never send a byte, as many as the instance lets in."""
    connections = []
    for _ in range(count):
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        # A blocking connect that waits for room in the queue, for 5 s at most.
        client.setsockopt(socket.SOL_SOCKET, socket.SO_SNDTIMEO, struct.pack("ll", 5, 0))
        try:
            client.connect(path)
        except OSError:
            client.close()
            break
        connections.append(client)
    return connections


def hand_overs(program, product, identifier, home):
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    lock = os.path.join(runtime, f"{identifier}-sim.lock")
    sock = os.path.join(runtime, f"{identifier}-sic.sock")
    first = RunningProgram(program, product, runtime, home)
    try:
        icon = os.path.join(runtime, f"{identifier}-icon.png")
        icon_before = os.stat(icon)

        for name in (b"\xff", b"caf\xe9"):
            folder = os.path.join(home.encode(), name)
            os.mkdir(folder)
            first.second_launch(f"from the folder {name!r}", cwd=folder)
        first.second_launch("with an argument that is not UTF-8", [b"--file=\xe9t\xe9.txt"])
        first.second_launch("with one 70,000-byte argument", [b"x" * 70_000])
        first.second_launch("with 40 arguments of 2,000 bytes", [b"y" * 2_000] * 40)

        elsewhere = os.path.join(home, "elsewhere")
        no_display = {k: v for k, v in first.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        no_display["XDG_DATA_HOME"] = elsewhere
        first.second_launch("without a display", env=no_display)
        assert not os.path.exists(elsewhere), "a second launch created a data folder"

        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 4096)), hard))
        crowd = idle_connections(sock, 1003)
        try:
            first.second_launch(f"past {len(crowd)} idle connections")
        finally:
            for connection in crowd:
                connection.close()

        os.remove(lock)
        os.remove(sock)
        wait_for("the lock and socket to come back",
                 lambda: os.path.exists(lock) and os.path.exists(sock))
        first.second_launch("after the lock and socket were removed")

        icon_after = os.stat(icon)
        assert (icon_after.st_ino, icon_after.st_mtime_ns) == \
            (icon_before.st_ino, icon_before.st_mtime_ns), "a second launch rewrote the icon file"
        assert first.errors() == "", first.errors()
    finally:
        first.stop()


def runtime_dir_unusable(program, product, home, runtime, note):
    """XDG_RUNTIME_DIR missing or too long: launches still meet, and the
    running instance says where its files went when it had to."""
    first = RunningProgram(program, product, runtime, home)
    try:
        first.second_launch(f"with XDG_RUNTIME_DIR {note}")
    finally:
        first.stop()
    return first.errors()


def main(program, config_path):
    with open(config_path) as file:
        identity = json.load(file)["identity"]
    product, identifier = identity["productName"], identity["identifier"]
    homes = [tempfile.mkdtemp(prefix="kinetta-home-") for _ in range(3)]
    try:
        hand_overs(program, product, identifier, homes[0])

        errors = runtime_dir_unusable(program, product, homes[1],
                                      os.path.join(homes[1], "missing"), "missing")
        assert "XDG_RUNTIME_DIR" in errors and "data folder" in errors, errors

        long_runtime = os.path.join(homes[2], *["r" * 40] * 4)
        os.makedirs(long_runtime, 0o700)
        errors = runtime_dir_unusable(program, product, homes[2], long_runtime, "too long")
        assert errors == "", errors
        print("second launches: ok")
    finally:
        for home in homes:
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main(*sys.argv[1:3])
