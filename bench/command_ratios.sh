#!/usr/bin/env bash
# The command's speed where users feel it, as ratios side by side in one run
# (the fastest of RUNS wall times of each side):
#
#   file     framesig check of cached raw frames (300 of 1920x1080, 60 of
#            3840x2160, NV12 and I420) / the library's own check over the
#            same file mapped (framesig_mapped_check)
#   decode   framesig check --decode CLIP / ffmpeg -i CLIP -f null - (H.264
#            and HEVC, 1920x1080 and 3840x2160)
#   tiny     framesig check of 100,000 16x16 frames / dd bs=FRAME
#
#   bench/command_ratios.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/default, RUNS to 5. Needs ffmpeg with libx264
# and libx265, and about 2 GB in TMPDIR.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
runs=${2:-5}
framesig=$build/tools/framesig/framesig
mapped=$build/bench/framesig_mapped_check

work=$(mktemp -d "${TMPDIR:-/tmp}/framesig-command-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The fastest of $runs wall times of a command, in seconds.
fastest() {
  local best="" start end took
  for _ in $(seq 1 "$runs"); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    end=$(date +%s.%N)
    took=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc -l)" = 1 ]; then best=$took; fi
  done
  echo "$best"
}

row() {  # name ours theirs
  printf '%-34s %9.3f %9.3f %7.2f\n' "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); runs: $runs (fastest of each)"
printf '%-34s %9s %9s %7s\n' case "ours s" "base s" ratio

for sized in 1920x1080:300 3840x2160:60; do
  size=${sized%:*}
  count=${sized#*:}
  for format in nv12:nv12 i420:yuv420p; do
    name=${format%:*}
    raw=$work/$size.$name.yuv
    ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v "$count" \
      -pix_fmt "${format#*:}" -f rawvideo "$raw"
    "$framesig" record -q -o "$raw.yuvs" --size "$size" --format "$name" "$raw" >/dev/null
    cat "$raw" >/dev/null
    ours=$(fastest "$framesig" check -q --ref "$raw.yuvs" --size "$size" --format "$name" "$raw")
    base=$(fastest "$mapped" "$raw.yuvs" "$raw" "${size%x*}" "${size#*x}" "$name")
    row "file $name $size x$count" "$ours" "$base"
    rm -f "$raw"
  done
done

for codec in libx264:h264 libx265:hevc; do
  for sized in 1920x1080:120 3840x2160:60; do
    size=${sized%:*}
    clip=$work/${codec#*:}_$size.mkv
    quiet=()
    [ "${codec%:*}" = libx265 ] && quiet=(-x265-params log-level=error)
    ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v "${sized#*:}" \
      -pix_fmt yuv420p -c:v "${codec%:*}" -preset fast "${quiet[@]}" "$clip"
    "$framesig" record -q -o "$clip.yuvs" --decode "$clip" >/dev/null
    ours=$(fastest "$framesig" check -q --ref "$clip.yuvs" --decode "$clip")
    base=$(fastest ffmpeg -nostdin -v error -i "$clip" -f null -)
    row "decode ${codec#*:} $size" "$ours" "$base"
  done
done

tiny=$work/tiny.yuv
head -c $((384 * 100000)) /dev/urandom >"$tiny"
"$framesig" record -q -o "$tiny.yuvs" --size 16x16 "$tiny" >/dev/null
ours=$(fastest "$framesig" check -q --ref "$tiny.yuvs" --size 16x16 "$tiny")
base=$(fastest dd if="$tiny" of=/dev/null bs=384 status=none)
row "tiny 16x16 x100000 / dd bs=384" "$ours" "$base"
