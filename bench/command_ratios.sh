#!/usr/bin/env bash
# The command's speed where users feel it, as ratios side by side in one run
# (the fastest of RUNS wall times of each side, the two sides in turn):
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
# A failed run inside fastest_pair ends the script, not only its subshell.
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
build=${1:-build/default}
runs=${2:-5}
framesig=$build/tools/framesig/framesig
mapped=$build/bench/framesig_mapped_check

work=$(mktemp -d "${TMPDIR:-/tmp}/framesig-command-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The wall time of one run of a command, in seconds.
walltime() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# The fastest of $runs wall times of the command in the array ours and of
# the one in base, "OURS BASE" in seconds. The two run in turn, so that a
# change in the machine's load falls on both sides alike.
fastest_pair() {
  local best_ours="" best_base="" took
  for _ in $(seq 1 "$runs"); do
    took=$(walltime "${ours[@]}")
    if [ -z "$best_ours" ] || [ "$(echo "$took < $best_ours" | bc -l)" = 1 ]; then best_ours=$took; fi
    took=$(walltime "${base[@]}")
    if [ -z "$best_base" ] || [ "$(echo "$took < $best_base" | bc -l)" = 1 ]; then best_base=$took; fi
  done
  echo "$best_ours $best_base"
}

row() {  # name: times ours and base side by side, and prints their row
  local times ours_s base_s
  times=$(fastest_pair)
  read -r ours_s base_s <<<"$times"
  printf '%-34s %9.3f %9.3f %7.2f\n' "$1" "$ours_s" "$base_s" "$(echo "$ours_s / $base_s" | bc -l)"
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
    ours=("$framesig" check -q --ref "$raw.yuvs" --size "$size" --format "$name" "$raw")
    base=("$mapped" "$raw.yuvs" "$raw" "${size%x*}" "${size#*x}" "$name")
    row "file $name $size x$count"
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
    ours=("$framesig" check -q --ref "$clip.yuvs" --decode "$clip")
    base=(ffmpeg -nostdin -v error -i "$clip" -f null -)
    row "decode ${codec#*:} $size"
  done
done

tiny=$work/tiny.yuv
head -c $((384 * 100000)) /dev/urandom >"$tiny"
"$framesig" record -q -o "$tiny.yuvs" --size 16x16 "$tiny" >/dev/null
ours=("$framesig" check -q --ref "$tiny.yuvs" --size 16x16 "$tiny")
base=(dd if="$tiny" of=/dev/null bs=384 status=none)
row "tiny 16x16 x100000 / dd bs=384"
