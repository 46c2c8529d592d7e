#!/usr/bin/env bash
# Load benchmark of the local back-end: tills polling and selling over 25 000 orders, the same mix at its limit,
# /health behind slow clients and simultaneous sign-ins, and the tills beside connections that send their heads a byte
# at a time. Sizes and durations can be set through the environment.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}

if ! cmake --build "$BUILD_DIR" --target backend_load_bench >/dev/null; then
  echo "not built: backend_load_bench"
  exit 0
fi
if [ ! -x "$BUILD_DIR/backend/till-backend" ]; then
  echo "not built: $BUILD_DIR/backend/till-backend"
  exit 0
fi
run() {
  timeout "${BENCH_LOAD_TIMEOUT:-600}" "$BUILD_DIR/backend/backend_load_bench" \
    --backend "$1" \
    --orders "${BENCH_LOAD_ORDERS:-25000}" \
    --tills "${BENCH_LOAD_TILLS:-20}" \
    --paced-seconds "${BENCH_LOAD_PACED_SECONDS:-30}" \
    --limit-seconds "${BENCH_LOAD_LIMIT_SECONDS:-15}" \
    --slow-seconds "${BENCH_LOAD_SLOW_SECONDS:-10}" \
    --slow-clients "${BENCH_LOAD_SLOW_CLIENTS:-64}" \
    --sign-ins "${BENCH_LOAD_SIGN_INS:-20}" \
    --held-seconds "${BENCH_LOAD_HELD_SECONDS:-20}" \
    --held-connections "${BENCH_LOAD_HELD_CONNECTIONS:-1100}"
}

# BENCH_LOAD_BASELINE: another build's till-backend (an earlier commit's), measured first in the same run, so that the
# two sets of figures come from the same machine under the same load.
if [ -n "${BENCH_LOAD_BASELINE:-}" ]; then
  echo "### baseline: $BENCH_LOAD_BASELINE"
  run "$BENCH_LOAD_BASELINE"
  echo "### this build: $BUILD_DIR/backend/till-backend"
fi
run "$BUILD_DIR/backend/till-backend"
