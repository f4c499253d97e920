#!/usr/bin/env bash
# Browser tests: every web/e2e/*.e2e.ts file, in Debian's Chromium against the
# built page (web/dist) and private local cloud services.
set -euo pipefail
cd "$(dirname "$0")/../../web"
npx vitest run --config e2e/support/vitest.e2e.config.ts
