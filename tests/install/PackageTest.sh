#!/usr/bin/env bash
# Builds the Debian package from the build tree (cpack -G DEB), with no warning from cpack, and checks
# every package cpack made with lintian: no error.
# As root with dpkg, and when the suite is not installed already, it then installs the package, runs
# a runner from it, removes it (nothing may stay behind, not even its configuration state) and purges
# it; elsewhere that part is skipped.
#   PackageTest.sh BUILD_DIR
set -uo pipefail
build="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

for tool in cpack lintian dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is missing (scripts/install-deps installs it)"; exit 1; }
done
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAILED: cpack -G DEB"; exit 1; }
deb=$(ls "$work"/quenlor6_*.deb 2>/dev/null | head -1)
[[ -f "$deb" ]] || { cat "$work/cpack.log"; echo "FAILED: no quenlor6 .deb written"; exit 1; }
grep -i "warning" "$work/cpack.log" && fail "cpack warns"

# What the package holds and says of itself.
dpkg-deb --info "$deb" >"$work/info.txt"
dpkg-deb --contents "$deb" >"$work/contents.txt"
for file in ./usr/share/doc/quenlor6/copyright ./usr/share/doc/quenlor6/changelog.gz ./usr/bin/Quenlor6 \
            ./usr/bin/trevasse-run ./usr/lib/quenlor6/libQuenlor.so; do
  grep -q " $file\$" "$work/contents.txt" || fail "$file is not in the package"
done
grep -Eq '^ (postinst|postrm|prerm|preinst|triggers) ' "$work/info.txt" &&
  fail "the package carries maintainer scripts: $(grep -E '^ (postinst|postrm|prerm|preinst|triggers) ' "$work/info.txt")"
grep -q "Maintainer: .*localhost" "$work/info.txt" && fail "the maintainer is on localhost"
grep -Eq "^ Depends: .*libc6.*libgdal.*libwxgtk3\.2" "$work/info.txt" ||
  fail "the dependencies on the linked libraries are missing: $(grep '^ Depends:' "$work/info.txt")"
mkdir "$work/tree" && dpkg-deb -x "$deb" "$work/tree"
file "$work/tree/usr/bin/Quenlor6" | grep -q ", stripped" || fail "Quenlor6 is not stripped: $(file "$work/tree/usr/bin/Quenlor6")"

# Every package cpack made: errors fail; warnings are counted.
for package in "$work"/*.deb "$work"/*.ddeb; do
  [[ -f "$package" ]] || continue
  lintian --fail-on error "$package" >"$work/lintian.txt" 2>&1 ||
    fail "lintian reports errors in $(basename "$package"):
$(grep '^E:' "$work/lintian.txt")"
  grep -c '^W:' "$work/lintian.txt" | xargs echo "lintian warnings in $(basename "$package"):"
done

# Install, use, remove and purge, where the machine allows.
if [[ $(id -u) -ne 0 ]] || ! command -v dpkg >/dev/null; then
  echo "install and purge skipped: not root"
elif dpkg-query -W -f='${Status}' quenlor6 2>/dev/null | grep -q "installed"; then
  echo "install and purge skipped: quenlor6 is installed on this machine already"
elif ! dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
  if grep -Eq "dependency problems|lock" "$work/dpkg.log"; then
    echo "install and purge skipped: $(grep -Em1 'dependency problems|lock' "$work/dpkg.log")"
  else
    cat "$work/dpkg.log"
    fail "dpkg -i"
  fi
  dpkg -P quenlor6 >/dev/null 2>&1
else
  /usr/bin/trevasse-run --help | grep -q "^usage: trevasse-run" || fail "the installed trevasse-run"
  (cd "$work" && /usr/bin/quenlor-run /usr/share/quenlor6/samples/sample.lcp /usr/share/quenlor6/samples/basic.input \
     out >/dev/null) || fail "the installed quenlor-run on the installed sample"
  dpkg -r quenlor6 >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
  state=$(dpkg-query -W -f='${db:Status-Abbrev}' quenlor6 2>/dev/null)
  [[ -z "$state" || "$state" == un* ]] || fail "after dpkg -r the package stays in state \"$state\""
  [[ -e /usr/lib/quenlor6 || -e /usr/share/quenlor6 || -e /usr/bin/Quenlor6 ]] && fail "dpkg -r left files behind"
  dpkg -P quenlor6 >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -P"; }
fi

echo "package: $(du -k "$deb" | cut -f1) KiB, installed $(grep -o 'Installed-Size: [0-9]*' "$work/info.txt" | cut -d' ' -f2) KiB"
if ((failures)); then
  echo "0 passed, $failures failed"
  exit 1
fi
echo "1 passed, 0 failed"
