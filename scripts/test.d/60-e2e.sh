#!/usr/bin/env bash
# End to end: the real program (a test build, which allows WebDriver) and its
# page against the local cloud services, under a private X server and session
# bus. Screenshots go to artifacts/e2e.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export PYTHONDONTWRITEBYTECODE=1
program="${KINETTA_E2E_PROGRAM:-$root/build/src/main/kinetta}"
exec timeout 1500 xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
  /usr/bin/python3 "$root/tests/e2e/run_e2e.py" "$program" "$root/artifacts/e2e"
