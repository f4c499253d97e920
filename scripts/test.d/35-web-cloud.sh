#!/usr/bin/env bash
# The local cloud services (start/stop keep the demo project's data), then the
# cloud repository and sign-in with the real cloud library against private
# emulators on free ports, which the test run starts and stops itself.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
(cd "$root/tools/dev-cloud" && node --test test/)
cd "$root/web"
npx vitest run --config vitest.cloud.config.ts
