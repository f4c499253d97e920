#!/usr/bin/env bash
# Host unit and integration tests (ctest); integration tests start their own
# Xvfb and private D-Bus.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root/build"
ctest --output-on-failure --timeout 600 -j"$(nproc)"
