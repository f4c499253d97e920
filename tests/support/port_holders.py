"""Which processes listen on given loopback TCP ports, and whose local cloud
they belong to, read from /proc."""

import os
import re

# The state directories of the clouds that test runs (fixed_port_cloud) and
# scripts/bench start for themselves, in the temporary folder.
RUN_STATE_PREFIXES = ("kinetta-pages-cloud-", "kinetta-bench-cloud.")

# Each local cloud service names its state directory on its command line.
_STATE_MARKERS = [
    re.compile(r"-Dkinetta\.devcloud\.state=(.+)"),
    re.compile(r"(.+)/connector\.json"),
    re.compile(r"(.+)/auth/firebase\.json"),
]


def _listening_inodes(ports):
    """{socket inode: port} of the TCP sockets listening on `ports`."""
    inodes = {}
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as file:
                rows = file.readlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
            port = int(fields[1].rsplit(":", 1)[1], 16)
            if fields[3] == "0A" and port in ports:  # 0A: LISTEN
                inodes[fields[9]] = port
    return inodes


def _command_line(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as file:
        return [part.decode(errors="replace") for part in file.read().split(b"\0") if part]


def _state_dir(arguments):
    for argument in arguments:
        for marker in _STATE_MARKERS:
            found = marker.fullmatch(argument)
            if found:
                return found.group(1)
    return None


class Holder:
    def __init__(self, port, pid, arguments, state_dir):
        self.port = port
        self.pid = pid
        self.arguments = arguments
        self.state_dir = state_dir

    @property
    def another_run(self):
        """A local cloud that a test or bench run started for itself and stops when it ends."""
        return self.state_dir is not None and os.path.basename(self.state_dir).startswith(RUN_STATE_PREFIXES)

    def describe(self):
        if self.pid is None:
            return f"port {self.port}: a process this user cannot see"
        command = " ".join(self.arguments)
        if len(command) > 100:
            command = command[:97] + "..."
        owner = f", the local cloud of {self.state_dir}" if self.state_dir else ""
        return f"port {self.port}: pid {self.pid} ({command}){owner}"


def port_holders(ports):
    """The processes listening on any of `ports`, one Holder a port."""
    inodes = _listening_inodes(set(ports))
    holders = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            for fd in os.listdir(f"/proc/{pid}/fd"):
                target = os.readlink(f"/proc/{pid}/fd/{fd}")
                inode = target[len("socket:["):-1] if target.startswith("socket:[") else None
                if inode in inodes and inodes[inode] not in holders:
                    arguments = _command_line(pid)
                    holders[inodes[inode]] = Holder(inodes[inode], int(pid), arguments, _state_dir(arguments))
        except OSError:
            continue  # gone, or another user's
    for port in set(inodes.values()) - set(holders):
        holders[port] = Holder(port, None, [], None)
    return [holders[port] for port in sorted(holders)]
