#!/usr/bin/python3
"""End to end: the real program and its page under a private desktop session
(X server, session bus, tray host, notification recorder, audio server with a
null sink) against the local cloud services. Runs inside xvfb-run and
dbus-run-session (see scripts/test.d/60-e2e.sh).

Usage: run_e2e.py <program> <artifacts-dir> [scenario number ...]"""

import json
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "support")]

from audio_sink import NullAudioSink  # noqa: E402
from desktop_session import NotificationServer, TrayHost  # noqa: E402
from e2e_context import E2EContext  # noqa: E402
from local_cloud import ROOT, RecordsCloud  # noqa: E402
from scenarios import run_all  # noqa: E402
from webdriver_session import WebDriverSession  # noqa: E402


def private_home():
    home = tempfile.mkdtemp(prefix="kinetta-e2e-home-")
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_RUNTIME_DIR=runtime, LANG="en_NZ.UTF-8")
    return home, env


def main(program, artifacts, *only):
    program = os.path.abspath(program)
    if not os.access(program, os.X_OK):
        sys.exit(f"no program at {program}: run scripts/build --tests first")
    os.makedirs(artifacts, exist_ok=True)
    with open(os.path.join(ROOT, "app.config.json")) as file:
        config = json.load(file)

    home, env = private_home()
    audio = NullAudioSink(os.path.join(home, "pulse"))
    env.update(audio.client_env())
    cloud = RecordsCloud()
    session = None
    try:
        cloud.start()
        notifications = NotificationServer()
        TrayHost()
        session = WebDriverSession(program, env)
        ctx = E2EContext(program=program, env=env, home=home, config=config, artifacts=artifacts,
                         session=session, notifications=notifications, audio=audio, cloud=cloud)
        failures = run_all(ctx, only)
    finally:
        if session:
            session.close()
        cloud.stop()
        audio.close()
    shutil.rmtree(home, ignore_errors=True)

    if failures:
        print("\nend-to-end failures:", file=sys.stderr)
        for name, step, message in failures:
            print(f"  scenario {name}, step '{step}': {message}", file=sys.stderr)
        sys.exit(1)
    print("end to end: every scenario passed")


if __name__ == "__main__":
    main(*sys.argv[1:])
