"""The local cloud services on the fixed ports the page and the host's content
security policy are built for, each run with a fresh state directory."""

import json
import os
import socket
import subprocess
import sys
import tempfile
import urllib.request

from desktop_session import wait_for
from port_holders import RUN_STATE_PREFIXES, port_holders

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def _post(url, body):
    request = urllib.request.Request(url, data=json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=30) as response:
        return json.load(response)


class LocalCloud:
    def __init__(self):
        with open(os.path.join(ROOT, "app.config.json")) as file:
            cloud = json.load(file)["cloud"]
        emulators = cloud["emulators"]
        self.host = emulators["host"]
        self.ports = [emulators["authPort"], emulators["firestorePort"], emulators["connectorPort"]]
        self.auth = f"http://{self.host}:{emulators['authPort']}/identitytoolkit.googleapis.com/v1"
        self.connector = f"http://{self.host}:{emulators['connectorPort']}"
        self.api_key = cloud["apiKey"]
        self.state_dir = tempfile.mkdtemp(prefix=RUN_STATE_PREFIXES[0])
        self.started = False

    def _free(self):
        for port in self.ports:
            with socket.socket() as probe:
                if probe.connect_ex((self.host, port)) == 0:
                    return False
        return True

    def start(self):
        holders = port_holders(self.ports)
        if holders:
            held = "; ".join(holder.describe() for holder in holders)
            if not all(holder.another_run for holder in holders):
                # A cloud started by scripts/run (or anything else) stays until
                # someone stops it: waiting would only end in a time-out.
                raise SystemExit(
                    f"The local cloud's fixed ports are held ({held}). This suite runs the program against "
                    f"a local cloud of its own on those ports: quit Kinetta if scripts/run started it (its "
                    f"cloud stops with it), or stop what holds them, and run the suite again.")
            # Another test or bench run on this machine; it frees them when it ends.
            print(f"Waiting for another run's local cloud to free the fixed ports ({held}).",
                  file=sys.stderr, flush=True)
        wait_for("the local cloud's ports to be free", self._free, timeout=900, step=2)
        subprocess.run([os.path.join(ROOT, "tools", "dev-cloud", "start"), self.state_dir],
                       check=True, timeout=180, stdout=subprocess.DEVNULL)
        self.started = True

    def stop(self):
        if self.started:
            subprocess.run([os.path.join(ROOT, "tools", "dev-cloud", "stop"), self.state_dir],
                           timeout=120, stdout=subprocess.DEVNULL)
            self.started = False

    def account_id(self, email, password):
        answer = _post(f"{self.auth}/accounts:signInWithPassword?key={self.api_key}",
                       {"email": email, "password": password, "returnSecureToken": True})
        return answer["localId"]

    def add_connection(self, uid, client_name, scopes, expires_at):
        """What an assistant's completed consent leaves behind, through the stand-in's helper route."""
        return _post(f"{self.connector}/emulator/v1/connections",
                     {"uid": uid, "clientName": client_name, "scopes": scopes, "expiresAt": expires_at})
