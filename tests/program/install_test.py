#!/usr/bin/python3
"""Installs the build into scratch DESTDIRs under two prefixes and checks what
a desktop finds there: the program, a desktop entry that validates and names
the program's path, and the icons in the hicolor theme; then starts the
installed program with that theme on the data path: its window carries the
application's class, its tray the themed icon and, driven through WebDriver,
its notification the desktop entry and the themed icon."""

import configparser
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from desktop_session import NotificationServer, TrayHost, visible_windows, wait_for, window_class  # noqa: E402
from host_reminder_test import add_page_helpers, run_async  # noqa: E402
from webdriver_session import WebDriverSession  # noqa: E402

ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]


def png_size(path):
    with open(path, "rb") as file:
        head = file.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", path
    return struct.unpack(">II", head[16:24])


def install(cmake, build, prefix):
    destdir = tempfile.mkdtemp(prefix="kinetta-install-")
    subprocess.run([cmake, "--install", build, "--prefix", prefix], env=dict(os.environ, DESTDIR=destdir),
                   check=True, stdout=subprocess.DEVNULL)
    return destdir


def check_layout(destdir, prefix, identity):
    identifier = identity["identifier"]
    root = destdir + prefix
    program = f"{prefix}/bin/kinetta"
    entry_path = f"{prefix}/share/applications/{identifier}.desktop"
    icons = [f"{prefix}/share/icons/hicolor/{size}x{size}/apps/{identifier}.png" for size in ICON_SIZES]
    installed = sorted("/" + os.path.relpath(os.path.join(folder, name), destdir)
                       for folder, _, names in os.walk(destdir) for name in names)
    # Nothing else: no autostart entry, nothing outside the prefix.
    assert installed == sorted([program, entry_path, *icons]), installed
    assert os.access(destdir + program, os.X_OK), program
    for size, icon in zip(ICON_SIZES, icons):
        assert png_size(destdir + icon) == (size, size), (icon, png_size(destdir + icon))

    validation = subprocess.run(["desktop-file-validate", destdir + entry_path], capture_output=True, text=True)
    assert validation.returncode == 0 and not validation.stdout.strip(), validation.stdout
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(destdir + entry_path)
    entry = dict(parser["Desktop Entry"])
    exec_line = f'"{program}"' if " " in program else program
    assert entry == {
        "Type": "Application",
        "Name": identity["productName"],
        "Comment": identity["description"],
        "Exec": exec_line,
        "Icon": identifier,
        "Terminal": "false",
        "Categories": "Utility;",
        "StartupWMClass": identifier,
    }, entry
    return root


def session_env(share):
    home = tempfile.mkdtemp(prefix="kinetta-home-")
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    return home, dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                      XDG_DATA_DIRS=f"{share}:/usr/share", XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8",
                      GST_AUDIOSINK="fakesink")


def check_plain_launch(program, share, identity, tray):
    product, identifier = identity["productName"], identity["identifier"]
    home, env = session_env(share)
    running = subprocess.Popen([program], env=env)
    try:
        windows = wait_for("the installed program's window", lambda: visible_windows(product))
        assert window_class(windows[0]) == (identifier, identifier), window_class(windows[0])
        item = wait_for("the tray icon", lambda: tray.items and tray.items[-1])
        assert tray.item_properties(item)["IconName"] == identifier, tray.item_properties(item)
        tray.click_menu_item(item, "Quit and stop reminders")
        assert running.wait(timeout=30) == 0, running.returncode
    finally:
        if running.poll() is None:
            running.kill()
        shutil.rmtree(home, ignore_errors=True)


def check_notification(program, share, identity, notifications):
    home, env = session_env(share)
    session = WebDriverSession(program, env)
    try:
        add_page_helpers(session)
        before = len(notifications.shown)
        # remind() schedules again when the page's own cancel at start-up drops it.
        result = run_async(session, "return await window.__knt.remind('Installed', 'Hello', true, null);")
        assert result.get("confirmed") is True, result
        shown = wait_for("the notification", lambda: len(notifications.shown) > before and notifications.shown[-1])
        assert shown["icon"] == identity["identifier"], shown
        assert shown["hints"].get("desktop-entry") == identity["identifier"], shown["hints"]
    finally:
        session.close()
        shutil.rmtree(home, ignore_errors=True)


def main(cmake, build, config_path, drive=""):
    with open(config_path) as file:
        identity = json.load(file)["identity"]
    destdirs = []
    try:
        for prefix in ["/usr/local", "/opt/Kinetta apps"]:
            destdirs.append(install(cmake, build, prefix))
            root = check_layout(destdirs[-1], prefix, identity)
        # The last prefix, with a space, is the one started.
        program, share = os.path.join(root, "bin", "kinetta"), os.path.join(root, "share")
        tray, notifications = TrayHost(), NotificationServer()
        check_plain_launch(program, share, identity, tray)
        if drive == "--drive":
            check_notification(program, share, identity, notifications)
    finally:
        for destdir in destdirs:
            shutil.rmtree(destdir, ignore_errors=True)
    print("install: ok")


if __name__ == "__main__":
    main(*sys.argv[1:5])
