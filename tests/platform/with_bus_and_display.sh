#!/usr/bin/env bash
# Runs a test program on a private session bus and a virtual display of its
# own, with a runtime folder of its own; all three end with the program.
set -euo pipefail
if [ -z "${KINETTA_PRIVATE_SESSION_BUS:-}" ]; then
  exec env KINETTA_PRIVATE_SESSION_BUS=1 dbus-run-session -- "$0" "$@"
fi

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it is ready.
mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
read -r display <"$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"

status=0
"$@" || status=$?
exit "$status"
