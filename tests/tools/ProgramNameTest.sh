#!/usr/bin/env bash
# Every program keeps the name it was started under while it runs (the process name that ps, top,
# pgrep, pkill, killall and core files use, and its argv[0]), also after starting itself again for a
# passive OpenMP wait; a program that loads no OpenMP runtime, or only prints its help, starts once;
# a runner started through the dynamic loader by hand runs.
#   ProgramNameTest.sh BUILD_DIR HOLD_AT_START_LIBRARY
set -uo pipefail
build=$1
hold=$2
bin="$build/bin"
samples="$build/share/quenlor6/samples"
work=$(mktemp -d)
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache"
mkdir -p "$HOME"
unset OMP_WAIT_POLICY GOMP_SPINCOUNT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# Waits (a bounded number of looks) until the process holds the pipe, its start-up done; false when
# it ended first. Until its exec the child is still this shell, with the pipe's writing end open as
# fd 3: a look in that moment (a loaded machine) must not count as the program holding it.
shell=$(readlink /proc/$$/exe)
held() {
  for _ in $(seq 1 1200); do
    [[ "$(readlink "/proc/$pid/exe" 2>/dev/null)" != "$shell" &&
      "$(readlink "/proc/$pid/fd/"* 2>/dev/null)" == *"$work/hold"* ]] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
# The environment the process's last start was given.
started_again() { tr '\0' '\n' <"/proc/$pid/environ" | grep -qx "OMP_WAIT_POLICY=passive"; }

mkfifo hold
# In a sanitizer build the preloaded library comes before AddressSanitizer's runtime.
asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
ln -s "$bin/trevasse-run" fire-spread
# argv[0] as the program sees it | how it is executed | its name | started again (OpenMP loaded)
programs=(
  "$bin/quenlor-run|$bin/quenlor-run|quenlor-run|yes"
  "$bin/trevasse-run|$bin/trevasse-run|trevasse-run|yes"
  "$bin/vantrel-run|$bin/vantrel-run|vantrel-run|yes"
  "$bin/spatialzelom-run|$bin/spatialzelom-run|spatialzelom-run|yes"
  "$bin/Quenlor6|$bin/Quenlor6|Quenlor6|yes"
  "$bin/Terrafetch|$bin/Terrafetch|Terrafetch|no"
  "$bin/Skyfetch|$bin/Skyfetch|Skyfetch|no"
  # Through a link of another name, and with an argv[0] of the caller's choosing.
  "./fire-spread|./fire-spread|fire-spread|yes"
  "spread|-a spread $bin/trevasse-run|trevasse-run|yes"
)
for entry in "${programs[@]}"; do
  IFS='|' read -r argv0 executed name again <<<"$entry"
  exec 3<>hold
  # shellcheck disable=SC2086 # the exec options and the file split on spaces as written
  (HOLD_AT_START="$work/hold" LD_PRELOAD="$hold" ASAN_OPTIONS="$asan" exec $executed >/dev/null 2>&1 3>&-) &
  pid=$!
  if held; then
    if [[ $again == yes ]]; then
      started_again || fail "$executed: did not start itself again for a passive wait"
    else
      started_again && fail "$executed: started twice though it loads no OpenMP runtime"
    fi
    comm=${name:0:15}
    [[ "$(cat "/proc/$pid/comm")" == "$comm" ]] || fail "$executed: named $(cat "/proc/$pid/comm"), not $comm"
    [[ "$(ps -o comm= -p "$pid")" == "$comm" ]] || fail "$executed: ps shows $(ps -o comm= -p "$pid")"
    ps -e | awk -v p="$pid" -v n="$comm" '$1 == p && $4 == n {found = 1} END {exit !found}' ||
      fail "$executed: ps -e lists $(ps -e | awk -v p="$pid" '$1 == p')"
    pgrep -x "$comm" | grep -qx "$pid" || fail "$executed: pgrep -x $comm does not find it"
    # Signal 0 only asks whether killall finds a process of that name (the whole name, past 15).
    killall -s 0 -u "$(id -un)" "$name" 2>/dev/null || fail "$executed: killall $name finds nothing"
    first=$(tr '\0' '\n' <"/proc/$pid/cmdline" | head -1)
    [[ "$first" == "$argv0" ]] || fail "$executed: argv[0] is $first, not $argv0"
  else
    fail "$executed: ended before its start-up was done"
  fi
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=""
  exec 3>&-
done

# Started through the dynamic loader by hand (the kernel starts the loader): the run is done as one
# started the usual way.
for f in "$samples"/*; do ln -s "$f" .; done
loader=$(readelf -l "$bin/trevasse-run" | sed -n 's/.*interpreter: \(.*\)]/\1/p')
"$loader" "$bin/trevasse-run" sample.lcp travel-time.input loader-out >loader.txt 2>&1 ||
  fail "through $loader: exit $?: $(cat loader.txt)"
[[ -s loader-out/arrival.tif ]] || fail "through $loader: no arrival.tif"

# Help alone starts once: libgomp reports its own spin, not the passive wait of a second start.
OMP_DISPLAY_ENV=verbose "$bin/trevasse-run" --help >/dev/null 2>help.txt || fail "trevasse-run --help: exit $?"
grep -q "GOMP_SPINCOUNT = '300000'" help.txt || fail "trevasse-run --help started again: $(grep SPINCOUNT help.txt)"
exit $status
