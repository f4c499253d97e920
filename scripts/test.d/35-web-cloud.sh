#!/usr/bin/env bash
# The cloud repository and sign-in with the real cloud library against private
# local emulators on free ports (started and stopped by the test run itself).
set -euo pipefail
cd "$(dirname "$0")/../../web"
npx vitest run --config vitest.cloud.config.ts
