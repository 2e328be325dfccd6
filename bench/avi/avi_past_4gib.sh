#!/usr/bin/env bash
# One real AVI past 4 GiB: 720 uncompressed 1920x1080 frames (24 pictures shown 7.5
# seconds each at 4 frames a second, three minutes) written by vntrl, then read back by
# ffprobe, which must count every frame. Not a test: it needs about 4.5 GB of disk for a
# while, and the file is deleted at the end.
#   bench/avi/avi_past_4gib.sh [path to vntrl] [folder for the file]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tool=$(realpath "${1:-$root/build/src/frontend/vntrl}")
parent=${2:-${TMPDIR:-/tmp}}
for need in ffmpeg ffprobe bc; do
  command -v "$need" > /dev/null || { echo "needs $need (Debian packages ffmpeg, bc)"; exit 1; }
done
free=$(df --output=avail -B1 "$parent" | tail -1)
if [ "$free" -lt 10000000000 ]; then
  echo "skipped: $(numfmt --to=si "$free")B free in $parent, the run wants 10 GB to leave room"
  exit 0
fi
work=$(mktemp -d "$parent/vntrl-avi-4gib-XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/pics"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=1" -frames:v 24 -q:v 3 "$work/pics/img%04d.jpg"
cd "$work"
start=$(date +%s.%N)
set +e
"$tool" /p pics big.avi -sf -hcd DIB -fps 4 -rt 30 -hew > run.out 2>&1
code=$?
set -e
end=$(date +%s.%N)
size=$(stat -c %s big.avi)
lists=$(python3 - big.avi <<'PY'
import struct, sys
kinds = []
with open(sys.argv[1], 'rb') as f:
    at = 0
    while True:
        f.seek(at)
        head = f.read(12)
        if len(head) < 12 or head[:4] != b'RIFF':
            break
        kinds.append(head[8:12].decode())
        at += 8 + struct.unpack('<I', head[4:8])[0]
print(len(kinds), '(' + ', '.join(sorted(set(k.strip() for k in kinds))) + ')')
PY
)
probe_start=$(date +%s.%N)
frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames,nb_frames \
  -of default=nw=1 big.avi | tr '\n' ' ')
probe_end=$(date +%s.%N)
printf 'vntrl exit %s in %.1f s; file %s bytes (%.2f GiB) in %s RIFF lists\n' "$code" \
  "$(echo "$end - $start" | bc)" "$size" "$(echo "$size / 1073741824" | bc -l)" "$lists"
printf 'ffprobe (%.1f s): %s(720 frames written)\n' "$(echo "$probe_end - $probe_start" | bc)" "$frames"
tail -c 200 run.out | tr '\r' '\n' | tail -2
