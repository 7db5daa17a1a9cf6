#!/usr/bin/env bash
# Debug information names each source by its path in the tree, as a backtrace shows it
# (engines/trevasse/Lattice.cpp:59): never through a unity batch's folder, and never by the folder of
# the clone or build that compiled it, which the compiler cache shares between clones.
#   DebugSourcePathsTest.sh SOURCE_DIR BINARY_DIR
set -uo pipefail
top=$1
build=$2
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

files=("$build/bin/trevasse-run" "$build"/lib/lib{Quenlor,Trevasse,Vantrel,SpatialZelom}.so)
if ! readelf -S "${files[0]}" | grep -q '\.debug_line'; then
  echo "a build without debug information"
  exit 77
fi
# file | symbol | the source that defines it
symbols=(
  "$build/lib/libTrevasse.so|_ZN8trevasse13Neighbourhood5BuildEiid|engines/trevasse/Lattice.cpp"
  "$build/bin/trevasse-run|main|tools/trevasse-run/main.cpp"
)
for entry in "${symbols[@]}"; do
  IFS='|' read -r file symbol source <<<"$entry"
  address=$(nm --defined-only "$file" | awk -v s="$symbol" '$3 == s { print $1; exit }')
  [[ -n "$address" ]] || { fail "$file: no symbol $symbol"; continue; }
  where=$(addr2line -e "$file" "0x$address")
  [[ "$where" =~ ^(\./)?${source//./\\.}:[0-9]+$ ]] || fail "$file: $symbol lies in $where, not $source"
done
# Every folder the line tables name: the tree's own by their paths in it, the system's whole.
for file in "${files[@]}"; do
  folders=$(readelf --debug-dump=line "$file" 2>/dev/null |
    awk '/The Directory Table/ { d = 1; next } d && /^$/ { d = 0 } d && /line string/ { print $NF }' | sort -u)
  [[ -n "$folders" ]] || fail "$file: no folder in its line tables"
  while read -r folder; do
    # A sanitizer build links the compiler's own runtime, named by the compiler's build folders.
    [[ "$folder" == */libsanitizer/* || "$folder" == */libsanitizer ]] && continue
    [[ "$folder" == *..* || "$folder" == "$top"* || "$folder" == "$build"* || "$folder" == */unity/*/* ]] &&
      fail "$file names the folder $folder"
  done <<<"$folders"
done
exit $status
