#!/usr/bin/env bash
# Installs a build tree into a temporary DESTDIR and uses what was installed: the binary
# makes an AVI of the sample pictures that ffprobe reads back, and the manual page renders
# without a warning from groff.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }

for file in usr/bin/vntrl usr/share/man/man1/vntrl.1.gz usr/share/doc/vntrl/README.md \
            usr/share/doc/vntrl/LICENSE; do
  [ -f "$work/root/$file" ] || fail "$file was not installed"
done
[ -x "$work/root/usr/bin/vntrl" ] || fail "usr/bin/vntrl is not executable"
gzip -t "$work/root/usr/share/man/man1/vntrl.1.gz" || fail "the manual page is not gzip data"

# The installed binary on the sample pictures.
mkdir "$work/run"
(cd "$work/run" &&
 "$work/root/usr/bin/vntrl" /p "$source/examples" demo.avi -sf -ds 1 -fps 5 -hcd DIB -hew \
   -lf demo.log </dev/null >out.txt 2>err.txt) || fail "the installed vntrl failed: $(cat "$work/run/out.txt")"
[ "$(tail -n 1 "$work/run/demo.log")" = "Exit - Success" ] || fail "the log does not end with Exit - Success"
pictures=$(find "$source/examples" -maxdepth 1 -type f | wc -l)
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
           -of csv=p=0 "$work/run/demo.avi")
[ "$frames" = $((pictures * 5)) ] || fail "ffprobe read $frames frames, expected $((pictures * 5))"

# The installed manual page, rendered the way a user reads it, with groff's warnings on.
warnings=$(MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/vntrl.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man reported: $warnings"
echo "installed, ran $frames frames, manual page renders cleanly"
