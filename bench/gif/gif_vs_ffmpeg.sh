#!/usr/bin/env bash
# Converts 120 generated 1920x1080 JPEGs with camera-like noise into a 640x480 animated GIF
# with vntrl and with ffmpeg's GIF encoder in the same run, and prints wall times, their
# ratio, peak memories and file sizes; then the time of each stage of vntrl's work, one
# stage after the other (gif_stages_bench, built with -DVNTRL_BENCH=ON).
#   bench/gif/gif_vs_ffmpeg.sh [path to vntrl] [picture count] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tool=$(realpath "${1:-$root/build/src/frontend/vntrl}")
count=${2:-120}
rounds=${3:-3}
stages="$(dirname "$tool")/../../bench/gif/gif_stages_bench"
for need in ffmpeg bc /usr/bin/time; do
  command -v "$need" > /dev/null || { echo "needs $need (Debian packages ffmpeg, bc, time)"; exit 1; }
done
work=$(mktemp -d /tmp/vntrl-gif-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/pics"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25" -vf "noise=alls=20:allf=t" \
  -frames:v "$count" -q:v 3 "$work/pics/img%04d.jpg"

# Runs a command and prints "seconds peak-KiB cpu-seconds".
measure() {
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%M %U %S" -o "$work/mem" "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  read -r kib user system < "$work/mem"
  echo "$(echo "$end - $start" | bc) $kib $(echo "$user + $system" | bc)"
}

cd "$work"
# The best of a few rounds each, taken in turn, so that both meet the same machine.
best_ours=999999 best_peer=999999 ours_mem=0 peer_mem=0 ours_cpu=999999 peer_cpu=999999
for ((r = 0; r < rounds; r++)); do
  read -r t m c < <(measure "$tool" /p pics ours.gif -sf -w 640 -h 480 -ar -fps 25 -gif 0 0 1 -hew)
  if (( $(echo "$t < $best_ours" | bc) )); then best_ours=$t; fi
  if (( $(echo "$c < $ours_cpu" | bc) )); then ours_cpu=$c; fi
  (( m > ours_mem )) && ours_mem=$m
  read -r t m c < <(measure ffmpeg -v error -y -i pics/img%04d.jpg -vf scale=640:480 peer.gif)
  if (( $(echo "$t < $best_peer" | bc) )); then best_peer=$t; fi
  if (( $(echo "$c < $peer_cpu" | bc) )); then peer_cpu=$c; fi
  (( m > peer_mem )) && peer_mem=$m
done

pixels=$((640 * 480 * count))
printf '%-8s %10s %10s %8s %14s %14s %12s %12s\n' job "vntrl s" "ffmpeg s" ratio "vntrl KiB" \
  "ffmpeg KiB" "vntrl bytes" "ffmpeg bytes"
printf '%-8s %10.2f %10.2f %8.2f %14s %14s %12s %12s\n' GIF "$best_ours" "$best_peer" \
  "$(echo "$best_ours / $best_peer" | bc -l)" "$ours_mem" "$peer_mem" \
  "$(stat -c %s ours.gif)" "$(stat -c %s peer.gif)"
printf '%-8s %10.2f %10.2f %8.2f   (processor seconds, user and system)\n' CPU "$ours_cpu" \
  "$peer_cpu" "$(echo "$ours_cpu / $peer_cpu" | bc -l)"
printf 'memory goal: %d KiB (64 MiB and one byte per pixel per frame); load average %s\n' \
  $((65536 + pixels / 1024)) "$(cut -d' ' -f1-3 /proc/loadavg)"

if [ -x "$stages" ]; then
  echo
  "$stages" pics 640 480
fi
