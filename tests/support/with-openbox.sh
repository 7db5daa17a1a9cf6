#!/usr/bin/env bash
# Runs a window test under a window manager on the display it is given (DISPLAY, from xvfb-run):
# openbox is started, the test waits until it manages the screen, and it is stopped afterwards.
# Windows then meet what users meet: placement, frames, a work area and sizes the manager grants.
# Usage: with-openbox.sh program [arguments...]; the program's exit status is returned.
set -uo pipefail
if [[ -z "${DISPLAY:-}" ]]; then
  echo "with-openbox: no DISPLAY (run under xvfb-run)" >&2
  exit 1
fi
if ! command -v openbox >/dev/null; then
  echo "with-openbox: openbox is not installed (scripts/install-deps installs it)" >&2
  exit 1
fi
# Its own configuration folder, so a user's openbox settings do not change what the test sees.
home=$(mktemp -d)
XDG_CONFIG_HOME="$home" XDG_CACHE_HOME="$home" openbox --sm-disable >"$home/openbox.log" 2>&1 &
wm=$!
stop() {
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
  rm -rf "$home"
}
trap stop EXIT
# The manager is up once the root window names its check window and the work area it leaves
# (a tenth of a second or so).
up=0
for ((i = 0; i < 200; ++i)); do
  if ! kill -0 "$wm" 2>/dev/null; then
    break
  fi
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
    xprop -root _NET_WORKAREA 2>/dev/null | grep -q '='; then
    up=1
    break
  fi
  sleep 0.05
done
if ((up == 0)); then
  echo "with-openbox: openbox did not start:" >&2
  cat "$home/openbox.log" >&2
  exit 1
fi
"$@"
