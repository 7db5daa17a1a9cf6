#!/usr/bin/env bash
# The README's burn probability on more than one machine, its steps taken from the README as they
# stand: a fire list of the sample split in three parts, each part run by the job script as a task of
# the array would run it, the parts merged by the merge script. The list holds 1,900 burnable points,
# 100 on water and urban cells, which burn nothing and count, and one outside the landscape, skipped
# in the first part; 1,002 more points outside end the list, so the third part has no fire to run and
# the merge must leave it out. The fires spot, so each fire must keep its seed in its part. The merged
# burn probability must equal the whole list's run bit for bit, the merged fire-size list the whole
# run's; a task that fails otherwise must fail.
#   BurnProbabilityPartsTest.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
readme="$1/README.md"
build="$2"
runner="$build/bin/trevasse-run"
samples="$build/share/quenlor6/samples"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The section's code blocks in order: block-1.sh (split), block-2.sh (job script), block-3.sh
# (submission), block-4.python (merge script), block-5.sh (merge command).
awk -v dir="$work" '
  /^## / { inside = ($0 == "## Burn probability on more than one machine") }
  inside && /^```[a-z]+$/ { n++; file = sprintf("%s/block-%d.%s", dir, n, substr($0, 4)); writing = 1; next }
  writing && /^```$/ { writing = 0; close(file); next }
  writing { print > file }
' "$readme"
for block in block-1.sh block-2.sh block-3.sh block-4.python block-5.sh; do
  [[ -s "$work/$block" ]] || { echo "the README's section has no $block" >&2; exit 1; }
done
grep -q '^#SBATCH' "$work/block-2.sh" || { echo "block-2.sh is not the job script" >&2; exit 1; }
grep -q 'sbatch --array' "$work/block-3.sh" || { echo "block-3.sh does not submit an array" >&2; exit 1; }

# A python3 with GDAL's bindings first on the path (a user's own Python may lack them).
mkdir -p "$work/bin"
for python in /usr/bin/python3 "$(command -v python3)"; do
  if "$python" -c 'from osgeo import gdal; import numpy' 2>/dev/null; then
    ln -sf "$python" "$work/bin/python3"
    break
  fi
done
[[ -e "$work/bin/python3" ]] || { echo "no python3 with GDAL's bindings (python3-gdal)" >&2; exit 1; }
export PATH="$work/bin:$PATH"

cd "$work"
landscape="$samples/sample.lcp" inputs="$work/spotting.input"
sed 's/^MTT_SPOT_PROBABILITY: .*/MTT_SPOT_PROBABILITY: 0.2/; s/^MTT_SPOT_DELAY: .*/MTT_SPOT_DELAY: 10/' \
  "$samples/random-ignitions.input" > spotting.input
grep -q '^MTT_SPOT_PROBABILITY: 0.2$' spotting.input || { echo "the sample's inputs have no spotting line" >&2; exit 1; }
# 1,900 burnable points of the sample, from a random run; after every 19 of them one of 100 points on
# water or urban cells (fuels 98 and 91), and a point outside the landscape as the list's line 5.
"$runner" --random 1900 --seed 7 --threads 2 "$landscape" "$inputs" random > /dev/null
awk -F', ' 'NR > 1 { print $1, $2, $3 }' random/firesizes.csv > burnable.txt
python3 - "$landscape" burnable.txt fires.txt <<'PY'
import sys
import numpy as np
from osgeo import gdal
land = gdal.Open(sys.argv[1])
west, size, _, north, _, _ = land.GetGeoTransform()
rows, cols = np.nonzero(np.isin(land.GetRasterBand(4).ReadAsArray(), (91, 98)))
pick = np.linspace(0, len(rows) - 1, 100).astype(int)
closed = [f"{west + (cols[i] + 0.5) * size:.3f} {north - (rows[i] + 0.5) * size:.3f}" for i in pick]
burnable = open(sys.argv[2]).read().split("\n")[:-1]
assert len(burnable) == 1900 and len(set(closed)) == 100
lines = []
for k, line in enumerate(burnable):
    lines.append(line)
    if k % 19 == 18:
        lines.append(f"{len(lines)} {closed[k // 19]}")
lines.insert(4, f"4 {west - 1000:.3f} {north:.3f}")
lines += [f"{len(lines) + k} {west - 1000:.3f} {north - k:.3f}" for k in range(1, 1003)]
open(sys.argv[3], "w").write("".join(line + "\n" for line in lines))
PY
[[ $(wc -l < fires.txt) -eq 3003 ]] || { echo "the list holds $(wc -l < fires.txt) lines, not 3003" >&2; exit 1; }
"$runner" --fires fires.txt --seed 7 --threads 3 "$landscape" "$inputs" whole > whole.log 2> whole.err
grep -q "1003 fires outside the analysis area .* skipped, not counted (the first on line 5)" whole.err ||
  { echo "the whole run does not say the points outside were skipped: $(cat whole.err)" >&2; exit 1; }
grep -q "2000 fires, 1900 completed" whole.log && grep -q "100 on a cell that cannot burn burned nothing" whole.log ||
  { echo "the whole run's log does not state its count: $(cat whole.log)" >&2; exit 1; }

bash -e block-1.sh
[[ $(cat part-0.txt part-1.txt part-2.txt | wc -l) -eq 3003 && ! -e part-3.txt ]] ||
  { echo "the split did not give three parts of the list" >&2; exit 1; }
cmp <(cat part-0.txt part-1.txt part-2.txt) fires.txt
# A task that fails for another reason fails, and leaves no folder to merge.
if SLURM_ARRAY_TASK_ID=0 SLURM_CPUS_PER_TASK=2 RUNNER="$runner" LANDSCAPE=missing.lcp INPUTS="$inputs" \
  SEED=7 bash block-2.sh > /dev/null 2>&1 || [[ -e out-0 ]]; then
  echo "the job script hides a failed run" >&2; exit 1
fi
for task in 0 1 2; do
  SLURM_ARRAY_TASK_ID=$task SLURM_CPUS_PER_TASK=2 RUNNER="$runner" LANDSCAPE="$landscape" INPUTS="$inputs" \
    SEED=7 bash block-2.sh > /dev/null 2> task-$task.err ||
    { echo "task $task failed: $(cat task-$task.err)" >&2; exit 1; }
done
grep -q "no fire to run" out-2/no-fire.txt && [[ ! -e out-2/burnprobability.tif ]] ||
  { echo "the part without a fire to run left no note: $(ls out-2)" >&2; exit 1; }
cp block-4.python merge-parts.py
bash -e block-5.sh 2> merge.err
grep -q "out-2: no fire to run, left out" merge.err || { echo "the merge did not say it left out out-2" >&2; exit 1; }
# A part's folder missing, or one without its outputs, stops the merge with one line naming it, and
# no merged folder is made.
mkdir out-3
for missing in out-9 out-3; do
  if python3 merge-parts.py stopped out-0 "$missing" out-1 > /dev/null 2> stop.err; then
    echo "the merge went on without $missing" >&2; exit 1
  fi
  [[ $(wc -l < stop.err) -eq 1 ]] && grep -q "^$missing: " stop.err && [[ ! -e stopped ]] ||
    { echo "the merge did not stop on one line naming $missing: $(cat stop.err)" >&2; exit 1; }
done

cmp whole/firesizes.csv out/merged/firesizes.csv
[[ $(grep -c ', 0.000000, 0.000000'$'\r''$' whole/firesizes.csv) -eq 100 ]] ||
  { echo "the whole run does not list 100 fires of size 0" >&2; exit 1; }
python3 - whole/burnprobability.tif out/merged/burnprobability.tif <<'PY'
import sys
import numpy as np
from osgeo import gdal
whole, merged = (gdal.Open(path) for path in sys.argv[1:3])
a = whole.GetRasterBand(1).ReadAsArray()
b = merged.GetRasterBand(1).ReadAsArray()
assert a.dtype == b.dtype == np.float32, (a.dtype, b.dtype)
assert a.shape == b.shape, (a.shape, b.shape)
assert whole.GetGeoTransform() == merged.GetGeoTransform()
assert a.max() > 0, "nothing burned"
# Every probability is a whole count over the 2,000 fires counted.
counts = np.rint(a.astype(np.float64) * 2000)
assert np.array_equal((counts / 2000).astype(np.float32), a), "the whole run's map is not burns / 2000 fires"
differ = np.count_nonzero(a.view(np.uint32) != b.view(np.uint32))
assert differ == 0, f"{differ} cells of the merged burn probability differ from the whole run's"
print(f"burn probability of {np.count_nonzero(a)} cells merged bit for bit")
PY
echo "ok: three parts merged into the whole run's outputs"
