#!/usr/bin/env bash
# Runs every example of the README's "Command-line runners" section exactly as written, from a
# folder whose build/ is the build tree, and checks that each leaves outputs that GDAL opens.
#   RunReadmeExamples.sh SOURCE_DIR BINARY_DIR
set -uo pipefail
readme="$1/README.md"
build="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$build" "$work/build"

# The sh blocks of the section, one file each.
awk -v dir="$work" '
  /^## / { inside = ($0 == "## Command-line runners") }
  inside && /^```sh$/ { n++; file = sprintf("%s/example%02d.sh", dir, n); writing = 1; next }
  writing && /^```$/ { writing = 0; close(file); next }
  writing { print > file }
' "$readme"

examples=("$work"/example*.sh)
if [[ ! -e "${examples[0]}" ]]; then
  echo "no examples found in the README's Command-line runners section" >&2
  exit 1
fi
passed=0
failed=0
for example in "${examples[@]}"; do
  name=$(basename "$example")
  before=$(find "$work" -path "$work/build" -prune -o -type f -newer "$example" -print | sort)
  if ! (cd "$work" && bash -e "$example") >"$work/$name.log" 2>&1; then
    echo "FAILED $name:"; cat "$example"; cat "$work/$name.log"
    failed=$((failed + 1)); continue
  fi
  made=$(find "$work" -path "$work/build" -prune -o -type f -newer "$example" \( -name '*.tif' -o -name '*.shp' \) -print | sort)
  made=$(comm -13 <(echo "$before") <(echo "$made"))
  if [[ -z "$made" ]]; then
    echo "FAILED $name: no GeoTIFF or shapefile written"; cat "$example"
    failed=$((failed + 1)); continue
  fi
  ok=1
  while read -r file; do
    case "$file" in
      *.tif) gdalinfo -stats "$file" >/dev/null 2>&1 || { echo "FAILED $name: GDAL cannot read $file"; ok=0; } ;;
      *.shp) ogrinfo -so -al "$file" >/dev/null 2>&1 || { echo "FAILED $name: OGR cannot read $file"; ok=0; } ;;
    esac
  done <<<"$made"
  if ((ok)); then
    echo "ok $name: $(wc -l <<<"$made") outputs"
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
((failed == 0))
