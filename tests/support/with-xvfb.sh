#!/usr/bin/env bash
# Runs a window test on an X server of its own, so that window tests can run side by side: Xvfb
# takes a free display itself (-displayfd), where xvfb-run -a started at once by two tests can pick
# the same one. The display repeats no key (-r): a key a test presses is released late on a loaded
# machine, which a user's hand never does. Nor does it reset when its last client leaves (-noreset):
# a program connecting during the reset is refused ("unable to open display"), which a loaded
# machine's slow reset made happen between a test's window query and its program's start.
# Usage: with-xvfb.sh WIDTHxHEIGHT program [arguments...]; the program's exit status is returned.
set -uo pipefail
if (($# < 2)); then
  echo "usage: with-xvfb.sh WIDTHxHEIGHT program [arguments...]" >&2
  exit 2
fi
screen=$1
shift
work=$(mktemp -d)
server=""
stop() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
Xvfb -displayfd 3 -screen 0 "${screen}x24" -r -noreset -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
# The server writes its display number and a line end once it takes clients.
display=""
for ((i = 0; i < 1200; ++i)); do
  if [[ -s "$work/display" && "$(tail -c 1 "$work/display" | od -An -tx1)" == *0a ]]; then
    display=$(tr -dc '0-9' <"$work/display")
    break
  fi
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [[ -z "$display" ]]; then
  echo "with-xvfb: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"
unset XAUTHORITY
"$@"
