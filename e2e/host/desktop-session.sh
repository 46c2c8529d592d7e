#!/usr/bin/env bash
# Runs a command on a private X display (Xvfb) with a window manager (openbox)
# and a private D-Bus session bus, then stops them. Used for the host-window tests:
#   e2e/host/desktop-session.sh node --test e2e/host/*.test.mjs
set -uo pipefail
if [ -z "${BRUNORA_DESKTOP_SESSION:-}" ]; then
  export BRUNORA_DESKTOP_SESSION=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" dbus-run-session -- "$0" "$@"
fi
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then break; fi
  sleep 0.1
done
"$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$rc"
