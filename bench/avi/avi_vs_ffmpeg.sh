#!/usr/bin/env bash
# Converts 120 generated 1920x1080 JPEGs into a 640x480 AVI with vntrl (uncompressed,
# Motion JPEG, MPEG-4 Part 2 and H.264) and with ffmpeg doing the same job with the same
# encoder settings, and prints wall time and peak memory.
# Each job runs Runs times, vntrl and ffmpeg by turns; the best time of each is shown (the
# machine is shared, the best run is the least disturbed).
#   bench/avi/avi_vs_ffmpeg.sh [path to vntrl] [picture count] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tool=$(realpath "${1:-$root/build/src/frontend/vntrl}")
count=${2:-120}
runs=${3:-3}
for need in ffmpeg bc /usr/bin/time; do
  command -v "$need" > /dev/null || { echo "needs $need (Debian packages ffmpeg, bc, time)"; exit 1; }
done
work=$(mktemp -d /tmp/vntrl-avi-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/pics"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25" -frames:v "$count" -q:v 3 "$work/pics/img%04d.jpg"

# Runs a command and prints "seconds peak-KiB cpu-seconds".
measure_once() {
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%M %U %S" -o "$work/mem" "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  read -r mem user sys < "$work/mem"
  echo "$(echo "$end - $start" | bc) $mem $(echo "$user + $sys" | bc)"
}
# The same for the best of $runs runs.
measure() {
  local best_line="" line
  for ((r = 0; r < runs; ++r)); do
    line=$(measure_once "$@")
    if [ -z "$best_line" ] || (( $(echo "${line%% *} < ${best_line%% *}" | bc) )); then best_line=$line; fi
  done
  echo "$best_line"
}

cd "$work"
# cpu is processor seconds (user and system); cores is cpu over wall time, how many cores a
# tool kept busy on average.
printf '%-6s %8s %8s %6s %9s %9s %6s %6s %10s %10s %11s %11s\n' codec "vntrl s" "ffmpeg s" ratio \
  "vntrl cpu" "ffmpeg cpu" cores cores "vntrl KiB" "ffmpeg KiB" "vntrl file" "ffmpeg file"
row() {
  local name=$1 code=$2
  shift 2
  read -r ours ours_mem ours_cpu < <(measure "$tool" /p pics "ours_$name.avi" -sf -w 640 -h 480 -ar \
    -fps 25 -hcd "$code" -hew)
  read -r peer peer_mem peer_cpu < <(measure ffmpeg -v error -y -framerate 25 -i pics/img%04d.jpg \
    -vf scale=640:480:flags=bilinear "$@" "peer_$name.avi")
  printf '%-6s %8.2f %8.2f %6.2f %9.2f %9.2f %6.2f %6.2f %10s %10s %11s %11s\n' "$code" "$ours" \
    "$peer" "$(echo "$ours / $peer" | bc -l)" "$ours_cpu" "$peer_cpu" \
    "$(echo "$ours_cpu / $ours" | bc -l)" "$(echo "$peer_cpu / $peer" | bc -l)" "$ours_mem" "$peer_mem" \
    "$(stat -c %s "ours_$name.avi")" "$(stat -c %s "peer_$name.avi")"
}
row dib DIB -c:v rawvideo -pix_fmt bgr24
row mjpg MJPG -c:v mjpeg
# vntrl's defaults: MPEG-4 at quantiser 4 with libavcodec's key frame every 12 frames; x264
# at rate factor 23 with its own key-frame interval; no B-frames.
row fmp4 FMP4 -c:v mpeg4 -q:v 4 -bf 0
row h264 H264 -c:v libx264 -crf 23 -bf 0
