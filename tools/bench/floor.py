"""The floor every cost is read against: a bare GTK 3 + WebKitGTK window with
Kinetta's web view settings (bare_window.cpp), built for this run."""

import os
import shlex
import subprocess

TITLE = "Kinetta benchmark floor"
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bare_window.cpp")


def build(folder):
    """Compiles the bare window into `folder`; answers the program's path."""
    program = os.path.join(folder, "bare_window")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0", "webkit2gtk-4.1"],
                           capture_output=True, text=True, check=True).stdout
    subprocess.run(["g++", "-std=c++20", "-O2", "-o", program, SOURCE, *shlex.split(flags)], check=True)
    return program


def command(program, size, x):
    """The bare window at the program window's size, `x` pixels from the left."""
    width, height = size
    return [program, TITLE, str(width), str(height), str(x)]


def start(program, size, x, env):
    return subprocess.Popen(command(program, size, x), env=env, stderr=subprocess.DEVNULL)
