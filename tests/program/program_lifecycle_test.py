#!/usr/bin/python3
"""Starts the real program and walks its life as a user meets it: the window
shows the page under the application's class, a second launch hands over,
closing hides, the tray (a left click, or its menu) brings it back and quits it
with code 0."""

import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from desktop_session import TrayHost, request_close, visible_windows, wait_for, window_class, window_size  # noqa: E402


def painted(shot):
    """Takes a screenshot; true once the page shows more than a blank surface."""
    if subprocess.run(["import", "-window", "root", shot]).returncode != 0:
        return False
    colours = subprocess.run(["identify", "-format", "%k", shot], capture_output=True, text=True)
    return colours.returncode == 0 and int(colours.stdout or 0) > 100


def thread_name(pid, task):
    with open(f"/proc/{pid}/task/{task}/comm") as file:
        return file.read().strip()


def main(program, config_path, artifacts):
    with open(config_path) as file:
        config = json.load(file)
    product = config["identity"]["productName"]
    identifier = config["identity"]["identifier"]
    os.makedirs(artifacts, exist_ok=True)

    home = tempfile.mkdtemp(prefix="kinetta-home-")
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    # Only the system's own data folders: an installed Kinetta elsewhere would
    # lend the tray its themed icon.
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_DATA_DIRS="/usr/share", XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8")

    tray = TrayHost()
    first = subprocess.Popen([program], env=env)
    try:
        windows = wait_for("the main window", lambda: visible_windows(product))
        assert len(windows) == 1, windows
        assert window_size(windows[0]) == (config["window"]["width"], config["window"]["height"])
        # What desktops match against the entry's StartupWMClass and file name.
        assert window_class(windows[0]) == (identifier, identifier), window_class(windows[0])
        data_dir = os.path.join(home, "data", identifier)
        assert os.stat(data_dir).st_mode & 0o777 == 0o700

        item = wait_for("the tray icon", lambda: tray.items and tray.items[0])
        properties = tray.item_properties(item)
        assert properties["Title"] == f"{product} \u2014 movement reminders", properties["Title"]
        # Not installed: the embedded icon, written to a file.
        icon = properties["IconName"]
        assert os.path.isabs(icon) and open(icon, "rb").read(8) == b"\x89PNG\r\n\x1a\n", icon
        assert list(tray.menu_labels(item)) == [f"Open {product}", "Quit and stop reminders"]

        shot = os.path.join(artifacts, "program-started.png")
        wait_for("the page to paint", lambda: painted(shot))
        # WebKit's memory-pressure monitor would wake the waiting program every few seconds.
        threads = [thread_name(first.pid, task) for task in os.listdir(f"/proc/{first.pid}/task")]
        assert "PressureMonitor" not in threads, threads

        second = subprocess.run([program, "--ignored-argument"], env=env, timeout=30)
        assert second.returncode == 0, second.returncode
        assert visible_windows(product) == windows, "a second launch must not open a window"

        request_close(windows[0])
        wait_for("the window to hide", lambda: not visible_windows(product))
        assert first.poll() is None, "closing the window must not end the program"

        subprocess.run([program], env=env, timeout=30, check=True)
        wait_for("a second launch to show the window", lambda: visible_windows(product) == windows)

        # A left click: hosts activate an item that is not a menu.
        assert properties["ItemIsMenu"] is False, properties
        request_close(windows[0])
        wait_for("the window to hide for the tray icon", lambda: not visible_windows(product))
        tray.activate(item)
        wait_for("a left click on the tray icon to show the window",
                 lambda: visible_windows(product) == windows)

        request_close(windows[0])
        wait_for("the window to hide again", lambda: not visible_windows(product))
        tray.click_menu_item(item, f"Open {product}")
        wait_for("Open Kinetta to show the window", lambda: visible_windows(product) == windows)

        tray.click_menu_item(item, "Quit and stop reminders")
        assert first.wait(timeout=30) == 0, first.returncode
        print("program lifecycle: ok")
    finally:
        if first.poll() is None:
            first.kill()


if __name__ == "__main__":
    main(*sys.argv[1:4])
