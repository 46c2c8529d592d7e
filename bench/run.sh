#!/usr/bin/env bash
# Benchmarks of the desktop host (figures, not pass/fail tests).
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}

echo "== serving the main script: one Brotli call into an exact-size buffer (target: under 15 ms for 1 MB)"
if [ -x "$BUILD_DIR/src/tests/host_serve_bench" ]; then
  "$BUILD_DIR/src/tests/host_serve_bench" 1000000
  "$BUILD_DIR/src/tests/host_serve_bench" 3600000
else
  echo "not built: $BUILD_DIR/src/tests/host_serve_bench"
fi

echo "== printing an order: 20 lines with logo, order in hand to the last ticket accepted by the spooler (target: under 100 ms)"; if [ -x "$BUILD_DIR/src/brunora-till" ]; then env BUILD_DIR="$BUILD_DIR" NO_AT_BRIDGE=1 e2e/host/desktop-session.sh node bench/print-order.mjs "${BENCH_RUNS:-10}"; else echo "not built: $BUILD_DIR/src/brunora-till"; fi
bench/backend-load.sh
echo "== dashboard month view: 10 000 orders, back-end answer plus figures and chart in the page (target: under 500 ms)"
if [ -x "$BUILD_DIR/backend/till-backend" ]; then
  TILL_BACKEND="$BUILD_DIR/backend/till-backend" BUILD_DIR="$BUILD_DIR" timeout "${BENCH_DASHBOARD_TIMEOUT:-600}" \
    node bench/dashboard-month.mjs "${BENCH_RUNS:-7}"
else
  echo "not built: $BUILD_DIR/backend/till-backend"
fi
echo "== start-up targets for the host: first paint under 1.0 s, host process under 80 MB (RSS and PSS), and the sizes of the interface it packs"
env BUILD_DIR="$BUILD_DIR" NO_AT_BRIDGE=1 e2e/host/desktop-session.sh node bench/startup.mjs "${BENCH_RUNS:-7}"
echo "== typing in the host window: key to paint and the page's work per key, field by field, two processors quiet and loaded (every key in its field at 12 ms a key: e2e/host/typing.test.mjs)"
if [ -x "$BUILD_DIR/src/brunora-till-e2e" ] && [ -x "$BUILD_DIR/backend/till-backend" ]; then
  env BUILD_DIR="$BUILD_DIR" NO_AT_BRIDGE=1 e2e/host/desktop-session.sh node bench/typing-latency.mjs "${BENCH_KEYS:-24}"
else
  echo "not built: $BUILD_DIR/src/brunora-till-e2e (scripts/test.sh builds it) or $BUILD_DIR/backend/till-backend"
fi
