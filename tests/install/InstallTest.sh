#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program on the installed
# sample landscape (needs a display: run under Xvfb). The installed tree must stand on its own:
# programs reach their libraries and data through their own location, never the build tree.
#   InstallTest.sh BUILD_DIR
set -uo pipefail
build="$1"
prefix=$(mktemp -d)
home=$(mktemp -d)
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill -TERM "$pid" 2>/dev/null
  rm -rf "$prefix" "$home"
}
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >"$home/install.log" 2>&1 || { cat "$home/install.log"; fail "cmake --install"; exit 1; }

for file in bin/Quenlor6 bin/Terrafetch bin/Skyfetch bin/quenlor-run bin/trevasse-run bin/vantrel-run \
            bin/spatialzelom-run lib/quenlor6/libQuenlor.so lib/quenlor6/libTrevasse.so lib/quenlor6/libVantrel.so \
            lib/quenlor6/libSpatialZelom.so share/quenlor6/samples/sample.lcp share/quenlor6/samples/basic.input \
            share/quenlor6/defaults.cfg share/applications/quenlor6.desktop share/applications/terrafetch.desktop \
            share/applications/skyfetch.desktop share/icons/hicolor/scalable/apps/quenlor6.svg \
            share/icons/hicolor/scalable/apps/terrafetch.svg share/icons/hicolor/scalable/apps/skyfetch.svg \
            share/mime/packages/quenlor6.xml; do
  [[ -e "$prefix/$file" ]] || fail "$file not installed"
done
grep -q '^MimeType=application/x-quenlor6-project;$' "$prefix/share/applications/quenlor6.desktop" ||
  fail "the program's desktop entry does not open project files"
grep -q 'glob pattern="\*.qnl"' "$prefix/share/mime/packages/quenlor6.xml" || fail "no MIME type for .qnl"
if command -v desktop-file-validate >/dev/null; then
  for entry in "$prefix"/share/applications/*.desktop; do
    desktop-file-validate "$entry" || fail "$entry does not validate"
  done
fi

# Libraries through $ORIGIN only: nothing of the build tree.
for binary in "$prefix"/bin/* "$prefix"/lib/quenlor6/*.so; do
  runpath=$(readelf -d "$binary" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
  [[ "$runpath" == *'$ORIGIN'* ]] || fail "$binary has no \$ORIGIN run path ($runpath)"
  [[ "$runpath" == *"$build"* ]] && fail "$binary still points into the build tree ($runpath)"
  if ldd "$binary" | grep -q "not found"; then fail "$binary misses a library: $(ldd "$binary" | grep 'not found')"; fi
done

export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
# A runner from the installed tree on the installed sample.
"$prefix/bin/quenlor-run" --help | grep -q "Exit codes" || fail "quenlor-run --help"
(cd "$home" && "$prefix/bin/quenlor-run" "$prefix/share/quenlor6/samples/sample.lcp" \
   "$prefix/share/quenlor6/samples/basic.input" out >/dev/null) || fail "the installed quenlor-run"
[[ -s "$home/out/FLAMELENGTH.tif" ]] || fail "the installed quenlor-run wrote no FLAMELENGTH.tif"

# The display must answer first: a server still starting is not the program's failure.
for _ in $(seq 1 100); do
  xwininfo -root >/dev/null 2>&1 && break
  sleep 0.1
done
xwininfo -root >/dev/null 2>&1 || { fail "no display answers at ${DISPLAY:-(DISPLAY unset)}"; exit 1; }

# The installed program on the installed sample: its main window must open.
"$prefix/bin/Quenlor6" "$prefix/share/quenlor6/samples/sample.lcp" >"$home/program.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 1 600); do
  window=$(xwininfo -root -tree 2>/dev/null | awk '/"Quenlor 6/ {print $1; exit}')
  [[ -n "$window" ]] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z "$window" ]]; then
  cat "$home/program.log"
  fail "the installed Quenlor6 opened no main window"
fi
kill -0 "$pid" 2>/dev/null || fail "the installed Quenlor6 ended by itself"

kill -TERM "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=""

if ((failures)); then
  echo "0 passed, $failures failed"
  exit 1
fi
echo "1 passed, 0 failed"
