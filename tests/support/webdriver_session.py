"""A WebDriver session on the real program through WebKitWebDriver: the
program's own web view, with its page, is the session's browsing context."""

import json
import os
import socket
import subprocess
import time
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class WebDriverSession:
    def __init__(self, program, env, session_timeout=60):
        self.port = free_port()
        self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=env,
                                       stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        capabilities = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": program, "args": ["--automation"]}}}}
        # The driver waits for ever on a program that refuses automation.
        answer = self._call("POST", "/session", capabilities, timeout=session_timeout)
        self.id = answer["sessionId"]

    def _call(self, method, path, body=None, timeout=120):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data,
                                         method=method, headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.load(response)["value"]
        except urllib.error.HTTPError as error:
            raise AssertionError(f"WebDriver {method} {path}: {error.read().decode()}") from None

    def run(self, script, *args):
        return self._call("POST", f"/session/{self.id}/execute/sync", {"script": script, "args": list(args)})

    def run_async(self, script, *args, timeout=60):
        """`script` ends by calling arguments[arguments.length - 1] with its result."""
        self._call("POST", f"/session/{self.id}/timeouts", {"script": int(timeout * 1000)})
        return self._call("POST", f"/session/{self.id}/execute/async",
                          {"script": script, "args": list(args)}, timeout=timeout + 30)

    def screenshot(self, path):
        import base64
        png = self._call("GET", f"/session/{self.id}/screenshot")
        with open(path, "wb") as file:
            file.write(base64.b64decode(png))

    def close(self):
        try:
            self._call("DELETE", f"/session/{self.id}", timeout=10)
        except Exception:
            pass  # the program quits as the session closes
        self.driver.kill()
        self.driver.wait()
