#!/usr/bin/env bash
# The page's flows (a keyboard walk, My moves, Settings) in the real program
# (a test build, which allows WebDriver) against the local cloud services,
# under a private X server and session bus. Screenshots go to artifacts/program-pages.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export PYTHONDONTWRITEBYTECODE=1
program="${KINETTA_PAGES_PROGRAM:-$root/build/src/main/kinetta}"
exec timeout 1500 xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
  /usr/bin/python3 "$root/tests/program_pages/run_pages.py" "$program" "$root/artifacts/program-pages"
