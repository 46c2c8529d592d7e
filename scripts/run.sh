#!/usr/bin/env bash
# Runs the till: the local back-end with demo data, then the host window
# (or, with no display, the interface served on a loopback address).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
DATA_DIR=${BRUNORA_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/brunora-till}
mkdir -p "$DATA_DIR"
BACKEND_PORT=${BACKEND_PORT:-8787}
export BACKEND_PORT
# The window (or the served interface) learns the back-end's address as it starts, whatever its port.
export BRUNORA_API_URL="http://127.0.0.1:$BACKEND_PORT/api"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM

if [ -x "$BUILD_DIR/backend/till-backend" ]; then
  "$BUILD_DIR/backend/till-backend" --db "$DATA_DIR/backend.sqlite3" &
  backend=$!
  pids+=("$backend")
  for _ in $(seq 50); do
    sleep 0.1
    # A back-end that stopped (port taken, data folder in use) has said why; another one's health is not ours.
    if ! kill -0 "$backend" 2>/dev/null; then
      echo "The local back-end did not start (see the message above)." >&2
      exit 1
    fi
    if curl -fsS "http://127.0.0.1:$BACKEND_PORT/api/health" >/dev/null 2>&1; then break; fi
  done
  cat <<TXT
Local back-end: http://127.0.0.1:$BACKEND_PORT/api   (data in $DATA_DIR)
Demo accounts (organisation code "creperie-du-port"):
  admin    ${BACKEND_SEED_ADMIN_EMAIL:-admin@creperie-du-port.test} / ${BACKEND_SEED_ADMIN_PASSWORD:-Admin#2026}  (PIN ${BACKEND_SEED_ADMIN_PIN:-4321})
  cashier  ${BACKEND_SEED_STAFF_EMAIL:-caisse@creperie-du-port.test} / ${BACKEND_SEED_STAFF_PASSWORD:-Caisse#2026}  (PIN ${BACKEND_SEED_STAFF_PIN:-1234})
  operator ${BACKEND_SEED_OPERATOR_EMAIL:-operateur@plateforme.test} / ${BACKEND_SEED_OPERATOR_PASSWORD:-Operateur#2026}
TXT
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$BUILD_DIR/src/brunora-till" ]; then
  "$BUILD_DIR/src/brunora-till"
else
  echo "No display: serving the interface instead of opening the window."
  node scripts/serve.mjs dist "${UI_PORT:-8080}"
fi
