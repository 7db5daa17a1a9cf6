#!/usr/bin/env bash
# The travel-time runner on a terminal and off it: progress only on a terminal's stderr, phase by
# phase with writing, and Ctrl-C ends a long random-ignition run with 130 and no output left behind.
set -uo pipefail
build=$1
samples="$build/share/quenlor6/samples"
runner="$build/bin/trevasse-run"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# On a terminal (script gives the run one): percentages and the time left. The progress shows four
# times a second, so the run is made to last some seconds.
script -qec "'$runner' --random 50000 --seed 7 '$samples/sample.lcp' '$samples/random-ignitions.input' '$work/tty'" \
  /dev/null >"$work/tty.log" 2>&1 </dev/null
grep -q "%  about .* left" "$work/tty.log" || fail "no progress on a terminal: $(tr '\r' '\n' <"$work/tty.log" | head -5)"
# Each phase shows its part of the whole, writing included, the whole never goes back, and the
# first lines, before the run could tell, give no time left.
lines=$(tr '\r' '\n' <"$work/tty.log" | sed 's/\x1b\[K//g' | grep -E '^ *[0-9]+ %  ')
phases=$(sed -E 's/.* left  //; s/.*unknown  //' <<<"$lines" | uniq | tr '\n' '|')
[[ "$phases" == "reading the landscape|fire behaviour|fires|writing the outputs|" ]] ||
  fail "the phases shown are not reading, fire behaviour, fires, writing: $phases"
sort -n -c <(awk '{print $1}' <<<"$lines") 2>/dev/null || fail "the share done went back: $(awk '{print $1}' <<<"$lines" | tr '\n' ' ')"
head -1 <<<"$lines" | grep -q "time left unknown" || fail "a time left before the run could tell: $(head -1 <<<"$lines")"
[[ -f "$work/tty/burnprobability.tif" ]] || fail "the run on a terminal wrote no burn probability"

# Into a file: no progress.
"$runner" --random 200 --seed 7 "$samples/sample.lcp" "$samples/random-ignitions.input" "$work/file" \
  >"$work/file.out" 2>"$work/file.err" || fail "the run into files failed: $(cat "$work/file.err")"
grep -q "%" "$work/file.err" && fail "progress written into a file: $(cat "$work/file.err")"

# Ctrl-C during a long run.
"$runner" --random 1000000 --seed 7 "$samples/sample.lcp" "$samples/random-ignitions.input" "$work/stopped" \
  >/dev/null 2>"$work/stopped.err" &
pid=$!
# The interrupt comes once the run has read its inputs and made its folder, however long the start
# takes on a loaded machine (an earlier one would meet the runner before it catches Ctrl-C).
for _ in $(seq 1 3000); do
  [[ -d "$work/stopped" ]] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[[ -d "$work/stopped" ]] || fail "the long run made no folder: $(cat "$work/stopped.err")"
kill -INT "$pid"
wait "$pid"
rc=$?
[[ $rc -eq 130 ]] || fail "Ctrl-C ended with $rc, not 130"
left=$(ls -A "$work/stopped" 2>/dev/null)
[[ -z "$left" ]] || fail "Ctrl-C left outputs: $left"
grep -q "Interrupted" "$work/stopped.err" || fail "no word of the interrupt: $(cat "$work/stopped.err")"
exit $status
