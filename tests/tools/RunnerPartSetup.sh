# Sourced by the runner tests that run in parts: BINARY_DIR [PART COUNT] read, a work folder of
# their own made current (removed at exit), and fail() that marks the test failed.
set -uo pipefail
build=$1
part=${2:-1}
count=${3:-1}
bin="$build/bin"
samples="$build/share/quenlor6/samples"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
