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
import re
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
HANDOVER_MAX_BYTES = 8 * 1024 * 1024
HANDOVER_REFUSAL = b"\x15"
ANOTHER_USER = 65534  # nobody


def limited_descriptors():
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    limit = FD_LIMIT if hard == resource.RLIM_INFINITY else min(FD_LIMIT, hard)
    resource.setrlimit(resource.RLIMIT_NOFILE, (limit, hard))


class RunningProgram:
    """The first instance, started in a home of its own and hidden at once."""

    def __init__(self, program, product, runtime, home, started=None):
        """Starts the program, or takes `started` (process, stderr file) as
        the instance."""
        self.program, self.product = program, product
        self.env = program_env(home, runtime)
        if started:
            self.process, self.stderr = started
        else:
            self.stderr = open(os.path.join(home, "stderr.txt"), "w+")
            self.process = subprocess.Popen([program], env=self.env, stderr=self.stderr,
                                            preexec_fn=limited_descriptors)
        self.windows = wait_for("the main window", lambda: visible_windows(product))
        assert len(self.windows) == 1, self.windows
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

    def name(self, identifier):
        return listening_name(self.process.pid, identifier)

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


def program_env(home, runtime):
    return dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8")


def listening_name(pid, identifier):
    """The abstract name of the single-instance socket process `pid` listens
    on, read from /proc (with its leading NUL)."""
    inodes = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[len("socket:["):-1])
    with open("/proc/net/unix") as file:
        for row in file.readlines()[1:]:
            fields = row.split()
            # Flags 00010000: listening.
            if len(fields) == 8 and fields[6] in inodes and fields[3] == "00010000" \
                    and fields[7].startswith(f"@{identifier}-sic-"):
                return "\0" + fields[7][1:]
    raise AssertionError(f"process {pid} holds no single-instance socket")


def earlier_name(identifier, home, key=""):
    """The name an earlier build's instance held: the identifier, the user id,
    its key when it kept one, and in test builds FNV-1a of HOME."""
    digest = 0xcbf29ce484222325
    for byte in home.encode():
        digest = ((digest ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    key = "-" + key if key else ""
    return f"\0{identifier}-sic-{os.getuid()}{key}-{digest:016x}"


def refused_when_too_long(path):
    """A frame that announces more than a hand-over carries is answered with
    a refusal and closed, while its sender is still sending."""
    print("second launch: a hand-over over the limit", flush=True)
    client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    client.settimeout(30)
    client.connect(path)
    length = HANDOVER_MAX_BYTES + 1
    try:
        client.sendall(struct.pack("<II", HANDOVER_TAG, length) + b"z" * 1_000_000)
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
        first.second_launch("with one 60,000-byte argument", [b"x" * 60_000])
        first.second_launch("with one 70,000-byte argument", [b"x" * 70_000])
        first.second_launch("with 400 arguments of 2,000 bytes", [b"y" * 2_000] * 400)

        elsewhere = os.path.join(home, "elsewhere")
        no_display = {k: v for k, v in first.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        no_display["XDG_DATA_HOME"] = elsewhere
        first.second_launch("without a display", env=no_display)
        assert not os.path.exists(elsewhere), "a second launch created a data folder"

        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 4096)), hard))
        crowd = idle_connections(first.name(identifier), 1003)
        try:
            first.second_launch(f"past {len(crowd)} idle connections")
        finally:
            for connection in crowd:
                connection.close()
        first.second_launches("forty at once", count=40)
        refused_when_too_long(first.name(identifier))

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
import os, socket, sys, time
squat, names = sys.argv[1], sys.argv[2:]
held = []
for name in names:
    socket_ = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    socket_.bind(b"\\0" + os.fsencode(name))
    if squat == "full":
        # A queue of 0 that one connection of its own fills.
        socket_.listen(0)
        filler = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        filler.connect(b"\\0" + os.fsencode(name))
        held.append(filler)
    held.append(socket_)
print("holding", flush=True)
while True:
    time.sleep(3600)
"""


def held_by_another_user(squat, names):
    """Another user's process that holds the abstract socket `names`: bound
    only ("bound"), or with a full queue ("full")."""
    # An argument cannot carry the abstract name's leading NUL.
    holder = subprocess.Popen([sys.executable, "-c", SQUATTER, squat, *[n[1:] for n in names]],
                              user=ANOTHER_USER, group=ANOTHER_USER, cwd="/",
                              stdout=subprocess.PIPE)
    assert holder.stdout.readline() == b"holding\n", "the other user could not hold the names"
    return holder


def next_names(name, count):
    """The names after `name` in its numbered series."""
    base, slot, scope = re.fullmatch(r"(.*-n)(\d+)(-[0-9a-f]{16})", name).groups()
    return [f"{base}{int(slot) + i}{scope}" for i in range(1, count + 1)]


def one_instance_of(program, product, home, runtime, count):
    """`count` launches at once while no instance runs: all but one hand over
    and end with code 0 saying nothing; the one left shows the window."""
    env = program_env(home, runtime)
    stderr = open(os.path.join(home, "stderr.txt"), "w+")
    launches = [subprocess.Popen([program], env=env, stderr=stderr, preexec_fn=limited_descriptors)
                for _ in range(count)]
    try:
        wait_for("all launches but one to end",
                 lambda: sum(launched.poll() is not None for launched in launches) >= count - 1)
        ended = [launched for launched in launches if launched.poll() is not None]
        assert [launched.returncode for launched in ended] == [0] * len(ended)
        running = [launched for launched in launches if launched.poll() is None]
        assert len(running) == 1, "no instance runs"
        first = RunningProgram(program, product, runtime, home, (running[0], stderr))
    except BaseException:
        for launched in launches:
            launched.kill()
            launched.wait()
        raise
    stderr.seek(0)
    assert stderr.read() == "", "a launch said something"
    return first


def names_taken_after_the_instance_ended(program, product, identifier, home):
    """The instance quit, and another user took its name and the next ones,
    bound only or with a full queue: three launches at once still make one
    instance, which later launches reach."""
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    first = RunningProgram(program, product, runtime, home)
    name = first.name(identifier)
    first.stop()
    for squat in ("full", "bound"):
        print(f"second launches: another user took the names, {squat}", flush=True)
        holder = held_by_another_user(squat, [name, *next_names(name, 3)])
        first = None
        try:
            first = one_instance_of(program, product, home, runtime, 3)
            first.second_launches("three while another user holds the names", count=3)
            assert first.errors() == "", first.errors()
        finally:
            if first:
                first.stop()
            holder.kill()
            holder.wait()


def key_file_mishaps(program, product, identifier, home):
    """Whatever becomes of the key file an earlier build kept while the
    instance runs, launches reach it and none starts another."""
    folder = os.path.join(home, ".local", "share", identifier)
    key = os.path.join(folder, "single-instance-key")
    os.makedirs(folder, 0o700)
    with open(os.open(key, os.O_WRONLY | os.O_CREAT, 0o600), "w") as file:
        file.write("0123456789abcdef0123456789abcdef\n")
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    first = RunningProgram(program, product, runtime, home)
    try:
        os.remove(key)
        first.second_launches("three after the key file was deleted", count=3)
        with open(os.open(key, os.O_WRONLY | os.O_CREAT, 0o644), "w") as file:
            file.write("fedcba9876543210fedcba9876543210\n")
        first.second_launches("three with the key file readable by others", count=3)
        os.chmod(key, 0o600)
        open(key, "w").close()
        first.second_launches("three with the key file emptied", count=3)
        # A home where no folder can be made, for root too.
        share = os.path.join(home, ".local", "share")
        shutil.rmtree(share)
        with open(share, "w") as file:
            file.write("a file where a folder goes")
        first.second_launches("three where no key can be kept", count=3)
        assert first.errors() == "", first.errors()
    finally:
        first.stop()


EARLIER_INSTANCE = """
import socket, struct, sys
held = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
held.bind(b"\\0" + sys.argv[1].encode())
held.listen(64)
print("listening", flush=True)
while True:
    client, _ = held.accept()
    frame = b""
    while len(frame) < 8 or len(frame) < 8 + struct.unpack("<II", frame[:8])[1]:
        more = client.recv(65536)
        if not more:
            break
        frame += more
    if len(frame) >= 8 and len(frame) == 8 + struct.unpack("<II", frame[:8])[1]:
        print(frame[8:].split(b"\\0")[0].split(b"|")[1].decode(), flush=True)
        client.send(b"\\x06")
    client.close()
"""


def earlier_build_running(program, product, identifier, home):
    """An earlier build's instance of this user's, at the name it held with
    its key and without: launches hand over to it, and none starts."""
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    env = program_env(home, runtime)
    for key in ("", "00112233445566778899aabbccddeeff"):
        what = "with its key" if key else "without a key"
        print(f"second launches: an earlier build's instance, {what}", flush=True)
        earlier = subprocess.Popen([sys.executable, "-c", EARLIER_INSTANCE,
                                    earlier_name(identifier, home, key)[1:]],
                                   stdout=subprocess.PIPE)
        try:
            assert earlier.stdout.readline() == b"listening\n"
            launches = [subprocess.Popen([program], env=env, stderr=subprocess.PIPE)
                        for _ in range(3)]
            for launched in launches:
                _, stderr = launched.communicate(timeout=30)
                assert (launched.returncode, stderr) == (0, b""), (launched.returncode, stderr)
            for _ in launches:
                assert earlier.stdout.readline() == program.encode() + b"\n"
            assert not visible_windows(product), "a launch started beside the earlier instance"
        finally:
            earlier.kill()
            earlier.wait()


def main(program, config_path):
    with open(config_path) as file:
        identity = json.load(file)["identity"]
    product, identifier = identity["productName"], identity["identifier"]
    homes = [tempfile.mkdtemp(prefix="kinetta-home-") for _ in range(6)]
    try:
        hand_overs(program, product, identifier, homes[0])

        errors = runtime_dir_unusable(program, product, homes[1],
                                      os.path.join(homes[1], "missing"), "missing")
        assert "XDG_RUNTIME_DIR" in errors and "data folder" in errors, errors

        long_runtime = os.path.join(homes[2], *["r" * 40] * 4)
        os.makedirs(long_runtime, 0o700)
        errors = runtime_dir_unusable(program, product, homes[2], long_runtime, "too long")
        assert errors == "", errors

        key_file_mishaps(program, product, identifier, homes[4])
        earlier_build_running(program, product, identifier, homes[5])
        if os.getuid() == 0:
            names_taken_after_the_instance_ended(program, product, identifier, homes[3])
        else:
            print("second launches: another user's names need root, left out", flush=True)
        print("second launches: ok")
    finally:
        for home in homes:
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main(*sys.argv[1:3])
