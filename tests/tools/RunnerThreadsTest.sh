#!/usr/bin/env bash
# The runners' OpenMP threads, as libgomp itself reports them and as the system sees them.
# 1. Idle threads sleep: with neither OMP_WAIT_POLICY nor GOMP_SPINCOUNT given, libgomp's own report
#    (OMP_DISPLAY_ENV=verbose, at its start) shows a spin count of 0, a passive wait; a policy or a
#    spin count the user gives is the one reported; the report comes once (the runner starts itself
#    again before the runtime does).
# 2. Threads as asked: each runner asked for 2 threads (NUMBER_PROCESSORS: 2 in the inputs, or
#    OMP_NUM_THREADS=2 for the fire-effects runner, or trevasse-run's --threads 2 over an inputs file
#    asking for 8) never has more than 2 of its threads busy at once, sampled from /proc/PID/task while
#    it runs; a random run has no more than 2 threads at all (the landscape and fire behaviour too).
# All of it, or part PART of COUNT, so that parts run side by side: part 1 takes the waits and every
# COUNT-th run from the first, part k every COUNT-th run from the k-th.
#   RunnerThreadsTest.sh BINARY_DIR [PART COUNT]
source "$(dirname "${BASH_SOURCE[0]}")/RunnerPartSetup.sh" "$@"

runners=(quenlor-run trevasse-run vantrel-run spatialzelom-run)

if ((part == 1)); then
  for runner in "${runners[@]}"; do
    # setting given ("" none) | spin count libgomp must report | its wait policy
    waits=("|0|PASSIVE" "OMP_WAIT_POLICY=active|30000000000|ACTIVE")
    # Every way of asking on one runner only: starting a runner takes a moment.
    [[ $runner == trevasse-run ]] && waits+=("OMP_WAIT_POLICY=passive|0|PASSIVE" "GOMP_SPINCOUNT=1234|1234|")
    for entry in "${waits[@]}"; do
      IFS='|' read -r given spin policy <<<"$entry"
      # A start without arguments (only --help starts once): refused with its usage after starting again.
      # shellcheck disable=SC2086 # the setting is one word or none
      env -u OMP_WAIT_POLICY -u GOMP_SPINCOUNT $given OMP_DISPLAY_ENV=verbose "$bin/$runner" >/dev/null 2>stderr.txt
      code=$?
      [[ $code -eq 2 ]] || fail "$runner ($given): exit $code, not 2"
      grep -q "^usage: $runner" stderr.txt || fail "$runner ($given): no usage after starting again"
      reports=$(grep -c "OPENMP DISPLAY ENVIRONMENT BEGIN" stderr.txt)
      [[ $reports -eq 1 ]] || fail "$runner ($given): libgomp reported $reports times"
      grep -q "GOMP_SPINCOUNT = '$spin'" stderr.txt ||
        fail "$runner ($given): not a spin count of $spin: $(grep -E 'SPINCOUNT|WAIT_POLICY' stderr.txt)"
      [[ -z "$policy" ]] || grep -q "OMP_WAIT_POLICY = '$policy'" stderr.txt ||
        fail "$runner ($given): not a $policy wait: $(grep WAIT_POLICY stderr.txt)"
    done
  done
fi

# The samples beside the inputs asking for 2 threads, so that their relative names still resolve.
for f in "$samples"/*; do ln -s "$f" .; done
for name in basic travel-time random-ignitions fire-growth; do
  rm -f "$name.input"
  sed 's/^NUMBER_PROCESSORS:.*/NUMBER_PROCESSORS: 2/' "$samples/$name.input" >"$name.input"
  grep -q "^NUMBER_PROCESSORS: 2$" "$name.input" || fail "$name.input asks for no processor count"
done
sed 's/^NUMBER_PROCESSORS:.*/NUMBER_PROCESSORS: 8/' "$samples/random-ignitions.input" >random-eight.input

# Runs a command and prints the most of its threads seen busy at once, and the most threads it had: a
# thread is busy over a span of 2-6 ms when it ran on a processor (/proc/PID/task/TID/schedstat) more
# than half of it, so that a thread waiting for a processor on a loaded machine is not counted, and
# three threads busy in one span were busy together at some moment of it. Spans the sampler itself was held up over are left
# out. The progress watcher (named "progress") computes nothing and is not counted: its wake four
# times a second can take a millisecond of system time in a sanitizer build.
busiest() {
  python3 - "$@" <<'EOF'
import os, subprocess, sys, time
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=open("run-stderr.txt", "w"))
most, threads, last, since = 0, 0, {}, time.monotonic()
while p.poll() is None:
    ran = {}
    try:
        for tid in os.listdir(f"/proc/{p.pid}/task"):
            with open(f"/proc/{p.pid}/task/{tid}/comm") as f:
                if f.read().strip() == "progress":
                    continue
            with open(f"/proc/{p.pid}/task/{tid}/schedstat") as f:
                ran[tid] = int(f.read().split()[0])
    except OSError:
        continue
    threads = max(threads, len(ran))
    time.sleep(0.0005)
    now = time.monotonic()
    if now - since >= 0.002:
        if now - since <= 0.006:
            most = max(most, sum(ns - last.get(tid, ns) > 0.5e9 * (now - since) for tid, ns in ran.items()))
        last, since = ran, now
print(f"{most} {threads}" if p.wait() == 0 else f"exit {p.returncode}")
EOF
}

land=sample.lcp
unset OMP_WAIT_POLICY GOMP_SPINCOUNT OMP_NUM_THREADS
# environment | most threads it may have at all (the writers of some runners come on top) | runner
# and arguments (output folder "out"); the inputs files ask for 2
runs=(
  "||quenlor-run $land basic.input out"
  "||trevasse-run $land travel-time.input out"
  "|2|trevasse-run --random 200 $land random-ignitions.input out"
  "|2|trevasse-run --random 200 --threads 2 $land random-eight.input out"
  "||vantrel-run $land fire-growth.input out"
  "OMP_NUM_THREADS=2||spatialzelom-run fire-effects.input out"
)
row=0
for entry in "${runs[@]}"; do
  row=$((row + 1))
  (((row - 1) % count + 1 == part)) || continue
  IFS='|' read -r given bound run <<<"$entry"
  rm -rf out
  # shellcheck disable=SC2086 # the arguments split on spaces as written
  seen=$(
    [[ -z "$given" ]] || export "${given?}"
    busiest "$bin/"$run
  )
  read -r most threads <<<"$seen"
  if [[ "$seen" =~ ^[0-9]+\ [0-9]+$ ]]; then
    ((most <= 2)) || fail "$run: $most threads busy at once, not 2"
    ((most >= 1)) || fail "$run: no thread seen busy"
    [[ -z "$bound" ]] || ((threads <= bound)) || fail "$run: $threads threads, not $bound"
  else
    fail "$run: $seen: $(cat run-stderr.txt)"
  fi
done
exit $status
