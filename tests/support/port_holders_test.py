"""port_holders names whoever listens on the local cloud's ports, and tells a
test or bench run's cloud (which ends by itself) from any other."""

import os
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from port_holders import port_holders  # noqa: E402

# A process that listens on a free loopback port, with `arguments` on its
# command line as a cloud service would carry them; it prints the port.
LISTENER = ("import socket, sys, time\n"
            "s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen()\n"
            "print(s.getsockname()[1], flush=True); time.sleep(120)\n")


class PortHoldersTest(unittest.TestCase):
    def listener(self, *arguments):
        process = subprocess.Popen([sys.executable, "-c", LISTENER, *arguments], stdout=subprocess.PIPE, text=True)
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        return process, int(process.stdout.readline())

    def test_names_the_holder_and_whose_cloud_it_is(self):
        tmp = tempfile.gettempdir()
        cases = [
            # arguments, state directory found, another run's
            ([], None, False),
            ([f"-Dkinetta.devcloud.state={tmp}/kinetta-pages-cloud-x1"], f"{tmp}/kinetta-pages-cloud-x1", True),
            (["--state-file", f"{tmp}/kinetta-bench-cloud.x2/connector.json"], f"{tmp}/kinetta-bench-cloud.x2", True),
            (["--config", "/home/me/kinetta/.dev-cloud/auth/firebase.json"], "/home/me/kinetta/.dev-cloud", False),
            ([f"-Dkinetta.devcloud.state={tmp}/kinetta-by-hand"], f"{tmp}/kinetta-by-hand", False),
        ]
        for arguments, state_dir, another_run in cases:
            with self.subTest(arguments=arguments):
                process, port = self.listener(*arguments)
                holders = port_holders([port])
                self.assertEqual([(h.port, h.pid, h.state_dir, h.another_run) for h in holders],
                                 [(port, process.pid, state_dir, another_run)])
                self.assertIn(f"pid {process.pid}", holders[0].describe())

    def test_a_free_port_and_a_connection_are_not_held(self):
        _, port = self.listener()
        with socket.socket() as spare:
            spare.bind(("127.0.0.1", 0))
            free = spare.getsockname()[1]
        with socket.create_connection(("127.0.0.1", port)) as connection:
            # The connection's client end has a port of its own, but listens on none.
            client = connection.getsockname()[1]
            self.assertEqual([h.port for h in port_holders([free, client, port])], [port])


if __name__ == "__main__":
    unittest.main()
