#!/usr/bin/env bash
# Runs every suite, keeps going past failures, and ends with one "N passed, N failed" line.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
mkdir -p "$BUILD_DIR/reports"
REPORTS="$BUILD_DIR/reports"
PASSED=0
FAILED=0
FAILED_SUITES=()

count() { # name passed failed
  PASSED=$((PASSED + $2)); FAILED=$((FAILED + $3))
  if [ "$3" -gt 0 ]; then FAILED_SUITES+=("$1"); fi
  echo "== $1: $2 passed, $3 failed"
}

# A check that is one test: it passes or it fails.
check() { # name command...
  local name=$1; shift
  echo "== $name"
  if "$@"; then count "$name" 1 0; else count "$name" 0 1; fi
}

# node --test suites: counted from their TAP summary.
node_suite() { # name files-glob [wrapper...]
  local name=$1 files=$2; shift 2
  local tap="$REPORTS/$name.tap"
  shopt -s nullglob
  local list=($files)
  shopt -u nullglob
  if [ ${#list[@]} -eq 0 ]; then echo "== $name: no tests"; return; fi
  echo "== $name"
  "$@" node --test --test-concurrency=1 --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=tap --test-reporter-destination="$tap" "${list[@]}"
  local rc=$?
  local p f
  p=$(grep -E '^# pass ' "$tap" | tail -1 | awk '{print $3}')
  f=$(grep -E '^# fail ' "$tap" | tail -1 | awk '{print $3}')
  p=${p:-0}; f=${f:-0}
  if [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then f=1; fi
  count "$name" "$p" "$f"
}

check typecheck npx tsc --noEmit -p tsconfig.json
check lint npx biome check app e2e

echo "== unit"
npx vitest run --reporter=default --reporter=json --outputFile="$REPORTS/vitest.json"
rc=$?
if [ -f "$REPORTS/vitest.json" ]; then
  read -r p f < <(node -e 'const r=require(process.argv[1]);console.log(r.numPassedTests,r.numFailedTests+(r.numRuntimeErrorTestSuites||0))' "$PWD/$REPORTS/vitest.json")
else p=0; f=1; fi
if [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then f=1; fi
count unit "$p" "$f"

echo "== ctest"
ctest --test-dir "$BUILD_DIR" -j "$(nproc)" --output-on-failure --timeout 300 | tee "$REPORTS/ctest.txt"
rc=${PIPESTATUS[0]}
line=$(grep -E 'tests passed, [0-9]+ tests? failed out of' "$REPORTS/ctest.txt" | tail -1)
if [ -n "$line" ]; then
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  f=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  p=$((total - f))
else p=0; f=0; fi
if [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then f=1; fi
count ctest "$p" "$f"

# End-to-end in headless Chromium against a build pointed at the test back-end.
E2E_API_PORT=${E2E_API_PORT:-18787}
export E2E_API_PORT
echo "== e2e build"
if VITE_E2E_HOOKS=1 VITE_API_URL="http://127.0.0.1:$E2E_API_PORT/api" VITE_PORTAL_URL="http://127.0.0.1:$E2E_API_PORT" npx vite build --logLevel warn --outDir "$BUILD_DIR/dist-e2e" --emptyOutDir; then
  node_suite e2e "e2e/browser/*.test.mjs"
  # The host window with that same interface packed in, for the sale tests in the real window.
  if [ -x "$BUILD_DIR/src/brunora-till" ]; then
    check e2e-host-build cmake --build "$BUILD_DIR" --target brunora-till-e2e -j "$(nproc)"
  fi
else
  count e2e-build 0 1
fi

# The real host window under Xvfb, driven through WebDriver: a private display
# with a window manager and a private session bus (e2e/host/desktop-session.sh).
if [ -x "$BUILD_DIR/src/brunora-till" ]; then
  node_suite host-window "e2e/host/*.test.mjs" env BUILD_DIR="$BUILD_DIR" NO_AT_BRIDGE=1 e2e/host/desktop-session.sh
fi

echo
if [ ${#FAILED_SUITES[@]} -gt 0 ]; then echo "failing suites: ${FAILED_SUITES[*]}"; fi
echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
