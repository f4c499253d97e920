#!/usr/bin/python3
"""Second launches of the real program while it runs hidden in the tray: every
launch brings the window back and ends with code 0, whatever its folder and
arguments, without a display, past a crowd of idle connections, forty at once,
with another runtime folder or none, and after the runtime folder was made
anew. While the running instance is stopped, launches end with code 0 and say
so, and none starts another instance. A launch writes nothing of the running
instance's and creates no data folder of its own. A hand-over that announces
more than the instance takes is refused once. Another user holding the
single-instance name, with or without this user's key, splits no launches."""

import json
import os
import resource
import signal
import shutil
import socket
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from desktop_session import request_close, visible_windows, wait_for  # noqa: E402

FD_LIMIT = 1024
UNANSWERED = b"Kinetta is already running but does not answer"
HANDOVER_TAG = 1542
HANDOVER_MAX_BYTES = 64 * 1024
HANDOVER_REFUSAL = b"\x15"
ANOTHER_USER = 65534  # nobody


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

    def launch(self, arguments=(), cwd=None, env=None):
        return subprocess.Popen([self.program.encode(), *arguments], cwd=cwd, env=env or self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def second_launches(self, what, count=1, arguments=(), cwd=None, env=None):
        """Launches at once that each end with code 0, read by the running
        instance (so they say nothing), and bring the hidden window back."""
        print(f"second launch: {what}", flush=True)
        launches = [self.launch(arguments, cwd, env) for _ in range(count)]
        for launched in launches:
            _, stderr = launched.communicate(timeout=30)
            assert launched.returncode == 0, (what, launched.returncode, stderr)
            assert stderr == b"", (what, stderr)
        self.window_came_back(what)

    def second_launch(self, what, arguments=(), cwd=None, env=None):
        self.second_launches(what, 1, arguments, cwd, env)

    def window_came_back(self, what):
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


def key_file(identifier, home):
    """Where the test build keeps the user's single-instance key: under HOME."""
    return os.path.join(home, ".local", "share", identifier, "single-instance-key")


def instance_name(identifier, home, keyed=True):
    """The abstract socket the test build claims: one per user and key, and
    per home in test builds (FNV-1a of HOME). Without the key, the name an
    earlier build used, which anyone could work out."""
    digest = 0xcbf29ce484222325
    for byte in home.encode():
        digest = ((digest ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    key = ""
    if keyed:
        with open(key_file(identifier, home)) as file:
            key = "-" + file.read().strip()
    return f"\0{identifier}-sic-{os.getuid()}{key}-{digest:016x}"


def refused_when_too_long(path):
    """A frame that announces more than a hand-over carries is answered with
    a refusal and closed, while its sender is still sending."""
    print("second launch: a hand-over over the limit", flush=True)
    client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    client.settimeout(30)
    client.connect(path)
    length = 1_000_000
    try:
        client.sendall(struct.pack("<II", HANDOVER_TAG, length) + b"z" * length)
    except OSError:
        pass  # turned down before it was all sent
    answer = client.recv(1)
    assert answer == HANDOVER_REFUSAL, answer
    try:
        ended = client.recv(1) == b""
    except ConnectionResetError:
        ended = True  # closed with what it did not read
    assert ended, "the connection stayed open after the refusal"
    client.close()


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


def stopped_instance(first):
    """Launches that find the running instance stopped wait for its answer,
    say that none came, and end with code 0; none starts as another instance.
    Once it runs again it reads what they sent."""
    print("second launches: while the running instance is stopped", flush=True)
    os.kill(first.process.pid, signal.SIGSTOP)
    launches = []
    try:
        launches = [first.launch() for _ in range(20)]
        # A launch that started as another instance would not end.
        said = [launched.communicate(timeout=40)[1] for launched in launches]
        assert [launched.returncode for launched in launches] == [0] * len(launches), said
        for stderr in said:
            assert UNANSWERED in stderr, stderr
    finally:
        os.kill(first.process.pid, signal.SIGCONT)
        for launched in launches:
            if launched.poll() is None:
                launched.kill()
                launched.wait()
    first.window_came_back("the stopped instance running again")


def hand_overs(program, product, identifier, home):
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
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
        crowd = idle_connections(instance_name(identifier, home), 1003)
        try:
            first.second_launch(f"past {len(crowd)} idle connections")
        finally:
            for connection in crowd:
                connection.close()
        first.second_launches("forty at once", count=40)
        refused_when_too_long(instance_name(identifier, home))

        icon_after = os.stat(icon)
        assert (icon_after.st_ino, icon_after.st_mtime_ns) == \
            (icon_before.st_ino, icon_before.st_mtime_ns), "a second launch rewrote the icon file"

        stopped_instance(first)

        no_runtime = {k: v for k, v in first.env.items() if k != "XDG_RUNTIME_DIR"}
        first.second_launch("without XDG_RUNTIME_DIR", env=no_runtime)
        other_runtime = os.path.join(home, "other-run")
        os.mkdir(other_runtime, 0o700)
        first.second_launch("with another XDG_RUNTIME_DIR",
                            env=dict(first.env, XDG_RUNTIME_DIR=other_runtime))
        shutil.rmtree(runtime)
        os.mkdir(runtime, 0o700)
        first.second_launch("after the runtime folder was made anew")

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


SQUATTER = """
import socket, sys
held = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
held.bind(b"\\0" + sys.argv[1].encode())
held.listen(64)
print("holding", flush=True)
while True:
    # Answers as a running instance would, to whoever gets this far.
    client, _ = held.accept()
    if client.recv(4096):
        client.send(b"\\x06")
    client.close()
"""


def held_by_another_user(name):
    """Another user's process that holds the abstract socket `name`."""
    # An argument cannot carry the abstract name's leading NUL.
    holder = subprocess.Popen([sys.executable, "-c", SQUATTER, name[1:]], user=ANOTHER_USER,
                              group=ANOTHER_USER, cwd="/", stdout=subprocess.PIPE)
    assert holder.stdout.readline() == b"holding\n", "the other user could not hold the name"
    return holder


def another_user_holds_the_name(program, product, identifier, home):
    """Another user took the name without a key, and the keyed name of a key
    this user had before: the first instance and three launches still make
    one instance, and the key is new."""
    print("second launches: another user holds the single-instance names", flush=True)
    folder = os.path.dirname(key_file(identifier, home))
    os.makedirs(folder, 0o700)
    with open(os.open(key_file(identifier, home), os.O_WRONLY | os.O_CREAT, 0o600), "w") as file:
        file.write("0123456789abcdef0123456789abcdef\n")
    holders, first = [], None
    try:
        for keyed in (False, True):
            holders.append(held_by_another_user(instance_name(identifier, home, keyed)))
        found_out = instance_name(identifier, home)
        runtime = os.path.join(home, "run")
        os.mkdir(runtime, 0o700)
        first = RunningProgram(program, product, runtime, home)
        assert instance_name(identifier, home) != found_out, "the key was kept"
        first.second_launches("three while another user holds the names", count=3)
        assert first.errors() == "", first.errors()
    finally:
        if first:
            first.stop()
        for holder in holders:
            holder.kill()
            holder.wait()


def main(program, config_path):
    with open(config_path) as file:
        identity = json.load(file)["identity"]
    product, identifier = identity["productName"], identity["identifier"]
    homes = [tempfile.mkdtemp(prefix="kinetta-home-") for _ in range(4)]
    try:
        hand_overs(program, product, identifier, homes[0])

        errors = runtime_dir_unusable(program, product, homes[1],
                                      os.path.join(homes[1], "missing"), "missing")
        assert "XDG_RUNTIME_DIR" in errors and "data folder" in errors, errors

        long_runtime = os.path.join(homes[2], *["r" * 40] * 4)
        os.makedirs(long_runtime, 0o700)
        errors = runtime_dir_unusable(program, product, homes[2], long_runtime, "too long")
        assert errors == "", errors

        if os.getuid() == 0:
            another_user_holds_the_name(program, product, identifier, homes[3])
        else:
            print("second launches: another user's names need root, left out", flush=True)
        print("second launches: ok")
    finally:
        for home in homes:
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main(*sys.argv[1:3])
