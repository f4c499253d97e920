#!/bin/sh
# Runs a test program that needs a display and a session bus: a virtual X
# server and a private bus, both gone when the program ends.
exec xvfb-run -a dbus-run-session -- "$@"
