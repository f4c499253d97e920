"""The local cloud services on the ports the page and the host's content
security policy are built for, with a fresh state directory; and reads of an
account's stored records behind the page's back."""

import json
import os
import socket
import subprocess
import urllib.request

from desktop_session import wait_for

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def _load_config():
    with open(os.path.join(ROOT, "app.config.json")) as file:
        return json.load(file)


def _plain(value):
    kind, inner = next(iter(value.items()))
    if kind == "integerValue":
        return int(inner)
    if kind == "mapValue":
        return {k: _plain(v) for k, v in inner.get("fields", {}).items()}
    if kind == "arrayValue":
        return [_plain(v) for v in inner.get("values", [])]
    if kind == "nullValue":
        return None
    return inner


class LocalCloud:
    def __init__(self, state_dir):
        config = _load_config()
        emulators = config["cloud"]["emulators"]
        self.host = emulators["host"]
        self.ports = [emulators["authPort"], emulators["firestorePort"], emulators["connectorPort"]]
        self.auth = f"http://{self.host}:{emulators['authPort']}/identitytoolkit.googleapis.com/v1"
        self.documents = (f"http://{self.host}:{emulators['firestorePort']}/v1/projects/"
                          f"{config['cloud']['projectId']}/databases/(default)/documents")
        self.api_key = config["cloud"]["apiKey"]
        self.state_dir = state_dir
        self.started = False

    def start(self):
        # Another suite on this machine may hold the fixed ports for a while.
        try:
            wait_for("free ports", lambda: not any(self._taken(port) for port in self.ports), timeout=600, step=2)
        except AssertionError:
            raise AssertionError(f"the local cloud's ports {self.ports} stay held by another program; "
                                 "stop it (tools/dev-cloud/stop) before the end-to-end tests") from None
        subprocess.run([os.path.join(ROOT, "tools", "dev-cloud", "start"), self.state_dir],
                       check=True, timeout=180, stdout=subprocess.DEVNULL)
        self.started = True

    def stop(self):
        if self.started:
            subprocess.run([os.path.join(ROOT, "tools", "dev-cloud", "stop"), self.state_dir],
                           timeout=120, stdout=subprocess.DEVNULL)
            self.started = False

    def _taken(self, port):
        with socket.socket() as probe:
            return probe.connect_ex((self.host, port)) == 0

    def _call(self, url, body=None, headers=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(url, data=data, headers={"Content-Type": "application/json",
                                                                   **(headers or {})})
        with urllib.request.urlopen(request, timeout=30) as response:
            return json.load(response)

    def account_id(self, email, password):
        answer = self._call(f"{self.auth}/accounts:signInWithPassword?key={self.api_key}",
                            {"email": email, "password": password, "returnSecureToken": True})
        return answer["localId"]

    def records(self, uid, path):
        """The documents under people/<uid>/<path>, as plain dicts; the
        emulator lets the "owner" token past the security rules."""
        answer = self._call(f"{self.documents}/people/{uid}/{path}", headers={"Authorization": "Bearer owner"})
        documents = answer.get("documents", [answer] if "fields" in answer else [])
        return [{k: _plain(v) for k, v in d.get("fields", {}).items()} for d in documents]
