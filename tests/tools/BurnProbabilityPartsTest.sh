#!/usr/bin/env bash
# The README's burn probability on more than one machine, its steps taken from the README as they
# stand: a 2,000-fire list of the sample split in three parts, each part run by the job script as a
# task of the array would run it, the parts merged by the merge script. The merged burn probability
# must equal the whole list's run within float rounding, the merged fire-size list the whole run's.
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
landscape="$samples/sample.lcp" inputs="$samples/random-ignitions.input"
# 2,000 burnable points of the sample, from a random run, then the whole list's run.
"$runner" --random 2000 --seed 7 --threads 2 "$landscape" "$inputs" random > /dev/null
awk -F', ' 'NR > 1 { print $1, $2, $3 }' random/firesizes.csv > fires.txt
[[ $(wc -l < fires.txt) -eq 2000 ]] || { echo "the random run gave $(wc -l < fires.txt) fires" >&2; exit 1; }
"$runner" --fires fires.txt --seed 7 --threads 3 "$landscape" "$inputs" whole > /dev/null

bash -e block-1.sh
[[ $(cat part-0.txt part-1.txt part-2.txt | wc -l) -eq 2000 && ! -e part-3.txt ]] ||
  { echo "the split did not give three parts of the list" >&2; exit 1; }
cmp <(cat part-0.txt part-1.txt part-2.txt) fires.txt
for task in 0 1 2; do
  SLURM_ARRAY_TASK_ID=$task SLURM_CPUS_PER_TASK=2 RUNNER="$runner" LANDSCAPE="$landscape" INPUTS="$inputs" \
    SEED=7 bash block-2.sh > /dev/null
done
cp block-4.python merge-parts.py
bash -e block-5.sh

cmp whole/firesizes.csv out/merged/firesizes.csv
python3 - whole/burnprobability.tif out/merged/burnprobability.tif <<'PY'
import sys
import numpy as np
from osgeo import gdal
whole, merged = (gdal.Open(path) for path in sys.argv[1:3])
a = whole.GetRasterBand(1).ReadAsArray().astype(np.float64)
b = merged.GetRasterBand(1).ReadAsArray().astype(np.float64)
assert a.shape == b.shape, (a.shape, b.shape)
assert whole.GetGeoTransform() == merged.GetGeoTransform()
assert a.max() > 0, "nothing burned"
worst = np.abs(a - b).max()
assert worst <= 4 * np.finfo(np.float32).eps, f"merged burn probability off by {worst}"
print(f"burn probability of {np.count_nonzero(a)} cells merged within {worst:.1e}")
PY
echo "ok: three parts merged into the whole run's outputs"
