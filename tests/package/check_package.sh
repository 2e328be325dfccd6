#!/usr/bin/env bash
# Checks a built vntrl .deb the way a user and a distribution would: the unpacked binary
# runs a small job, the package's Depends names the package of every shared library the
# binary loads, the manual page renders without warnings, and lintian finds no error.
# Usage: check_package.sh DEB SOURCE_DIR
set -euo pipefail
deb=$1
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = vntrl ] || fail "the package is not named vntrl"
[ "$(dpkg-deb -f "$deb" Section)" = graphics ] || fail "the package's section is not graphics"
dpkg-deb -x "$deb" "$work/root"
vntrl="$work/root/usr/bin/vntrl"
[ -x "$vntrl" ] || fail "no usr/bin/vntrl in the package"
[ -f "$work/root/usr/share/doc/vntrl/copyright" ] || fail "no copyright file"

# A small job with the unpacked binary.
mkdir "$work/run"
(cd "$work/run" && "$vntrl" /p "$source/examples" small.avi -w 64 -h 48 -hcd DIB -hew \
   </dev/null >out.txt 2>&1) || fail "the packaged vntrl failed: $(cat "$work/run/out.txt")"
ffprobe -v error "$work/run/small.avi" || fail "ffprobe cannot read the packaged vntrl's AVI"
[ "$("$vntrl" --version)" = "Vantrel_CL Version 1.0.0.0" ] || fail "--version"

# Depends, computed by dpkg-shlibdeps, names the package of every library ldd shows.
depends=$(dpkg-deb -f "$deb" Depends)
depends_names=$(printf '%s\n' "$depends" | tr ',|' '\n\n' | awk '{print $1}')
# With merged /usr, dpkg may know a library under /lib or /usr/lib, by its link or its target.
owner_of() {
  local path candidates=("$1" "$(readlink -f "$1")")
  for path in "${candidates[@]}"; do
    candidates+=("${path#/usr}" "/usr${path}")
  done
  local found
  for path in "${candidates[@]}"; do
    # The package of the first line, read whole (head ending the pipe early would fail it).
    found=$(dpkg -S "$path" 2>/dev/null) || continue
    sed -n '1s/:.*//p' <<< "$found"
    return 0
  done
  return 1
}
# The libraries the binary itself needs (those it gets through them come with their packages).
needed=$(readelf -d "$vntrl" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || fail "readelf found no shared library in the binary"
for name in $needed; do
  library=$(ldd "$vntrl" | awk -v n="$name" '$1 == n && $3 ~ /^\// {print $3}')
  [ -n "$library" ] || fail "ldd does not resolve $name"
  owner=$(owner_of "$library") || fail "no package owns $library"
  grep -q -x -F "$owner" <<< "$depends_names" ||
    fail "$library comes from $owner, which Depends ($depends) does not name"
done

warnings=$(MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/vntrl.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man reported: $warnings"

lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 ||
  { cat "$work/lintian.txt" >&2; fail "lintian reports errors"; }
echo "package checked: $(basename "$deb"); Depends: $depends"
