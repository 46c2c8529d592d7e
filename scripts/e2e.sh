#!/usr/bin/env bash
# The browser end-to-end suites alone: builds the interface against the test back-end
# (E2E_API_PORT), then runs e2e/browser in headless Chromium. The back-end binary must be
# built first (`make build`), or named by TILL_BACKEND.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
export E2E_API_PORT=${E2E_API_PORT:-18787}
export E2E_BUILD_DIR=${E2E_BUILD_DIR:-$BUILD_DIR/dist-e2e}
export TILL_BACKEND=${TILL_BACKEND:-$BUILD_DIR/backend/till-backend}
VITE_API_URL="http://127.0.0.1:$E2E_API_PORT/api" VITE_PORTAL_URL="http://127.0.0.1:$E2E_API_PORT" \
  npx vite build --logLevel warn --outDir "$E2E_BUILD_DIR" --emptyOutDir
exec node --test --test-concurrency=1 e2e/browser/*.test.mjs "$@"
