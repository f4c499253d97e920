#!/usr/bin/env bash
# Type-checks the page and runs its unit tests.
set -euo pipefail
cd "$(dirname "$0")/../../web"
npx tsc -b
npx vitest run
