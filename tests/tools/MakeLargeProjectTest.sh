#!/usr/bin/env bash
# make-large-project given a relative folder writes a project whose landscape and moisture paths are
# absolute, so the project opens from any folder.
#   MakeLargeProjectTest.sh BUILD_DIR
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache"
export XDG_STATE_HOME="$work/home/state"
mkdir -p "$HOME" made
status=0
"$build/bin/make-large-project" made/../large 1 >/dev/null || { echo "FAIL: the tool failed" >&2; exit 1; }
project="$work/large/large.qnl"
[[ -f "$project" ]] || { echo "FAIL: no project at $project" >&2; exit 1; }
for name in sample.lcp sample.fms; do
  lines=$(grep -a "$name" "$project" | tr -d '\r')
  if [[ -z "$lines" ]]; then
    echo "FAIL: $name is not named in the project" >&2
    status=1
  fi
  while IFS= read -r line; do
    [[ -z "$line" || "$line" == "$work/large/$name" ]] && continue
    echo "FAIL: $name named as '$line', not as $work/large/$name" >&2
    status=1
  done <<<"$lines"
done
exit $status
