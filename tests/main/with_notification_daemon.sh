#!/usr/bin/env bash
# Runs a test program on a private session bus whose notification service is a
# real daemon: dunst, on a virtual display of its own. The bus, the display and
# the daemon end with the program.
set -euo pipefail
if [ -z "${KINETTA_PRIVATE_NOTIFICATION_BUS:-}" ]; then
  exec env KINETTA_PRIVATE_NOTIFICATION_BUS=1 dbus-run-session -- "$0" "$@"
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  # A test may leave the daemon stopped; a stopped process would not end.
  for pid in "${pids[@]}"; do kill -CONT "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
  wait || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it is ready.
mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
read -r display <"$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"

# The system's own settings, whatever the user has configured.
dunst -config /etc/xdg/dunst/dunstrc 2>"$work/dunst.log" &
pids+=($!)
if ! gdbus wait --session --timeout 30 org.freedesktop.Notifications; then
  echo "dunst did not take the notification service:" >&2
  cat "$work/dunst.log" >&2
  exit 1
fi

status=0
"$@" || status=$?
exit "$status"
